#pragma once

// Cost of every cell that pads a rectangular matrix to a square one.  An
// assigned pair whose input cost equals it exactly is not reported.
inline constexpr double paddingCost = 100000000.0;
