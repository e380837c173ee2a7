// The words by which a refusal names the kind of array it was given: "a char
// array", "an int32 array", "a sparse double array".  A host builds them from
// its own names for its types (MATLAB's class names, NumPy's dtype names).
#pragma once

#include <cstddef>

constexpr size_t kindWordsSize = 128;

// "a" or "an", as the word is spoken: "an int32", "an object", "a uint8",
// "a logical", "an unknown".
const char* indefiniteArticle(const char* word);

// "<article> [sparse ][complex ]<typeName> array" into `words` (of `size`
// bytes, cut if longer), e.g. "a sparse complex double array".
void describeArrayKind(const char* typeName, bool sparse, bool complex, char* words, size_t size);
