/*
 * Gives a shortcut its printable name and the smallest set in which it can run.
 */
#include "shortcuts.h"

const char* shortcutName(Shortcut shortcut) {
  switch (shortcut) {
    case Shortcut::settledBlocks:
      return "settledBlocks";
    case Shortcut::settledCostsAside:
      return "settledCostsAside";
    case Shortcut::idleRelaxations:
      return "idleRelaxations";
    case Shortcut::paddingRowMemo:
      return "paddingRowMemo";
    case Shortcut::tieLevels:
      return "tieLevels";
    case Shortcut::tieRecords:
      return "tieRecords";
    case Shortcut::columnTiles:
      return "columnTiles";
    case Shortcut::paddingGroups:
      return "paddingGroups";
    case Shortcut::setupTiles:
      return "setupTiles";
    case Shortcut::tallSolver:
      return "tallSolver";
    case Shortcut::wideSetup:
      return "wideSetup";
    case Shortcut::paddingBound:
      return "paddingBound";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "unknown";
}

Shortcuts shortcutAlone(Shortcut shortcut) {
  Shortcuts alone = noShortcuts.with(shortcut);
  // tieRecords is bit 5 and tieLevels bit 4, so the set's bits go from 32 to 48.
  if (shortcut == Shortcut::tieRecords) alone = alone.with(Shortcut::tieLevels);
  return alone;
}
