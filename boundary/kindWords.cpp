/*
 * Words an array's kind as a phrase, picking the article from whichever word comes right after it.
 */
#include "kindWords.h"

#include <cstdio>
#include <cstring>

namespace {

bool startsWith(const char* word, const char* prefix) { return std::strncmp(word, prefix, std::strlen(prefix)) == 0; }

}  // namespace

const char* indefiniteArticle(const char* word) {
  switch (word[0]) {
    case 'a': case 'e': case 'i': case 'o':
    case 'A': case 'E': case 'I': case 'O':
      return "an";
    // Matching starts after the first letter, so "Uint8" gets "a" just as "uint8" does.
    case 'u': case 'U':
      // "uint8" and "unique" start with the sound of "you"; "unknown" and
      // "undefined" with a vowel.
      return startsWith(word + 1, "int") || startsWith(word + 1, "ni") || startsWith(word + 1, "s") ||
                     startsWith(word + 1, "til")
                 ? "a"
                 : "an";
    default:
      return "a";
  }
}

void describeArrayKind(const char* typeName, bool sparse, bool complex, char* words, size_t size) {
  // This order must match the format below: a sparse int32 gives "a sparse int32 array", though
  // int32 alone takes "an".
  const char* first = sparse ? "sparse" : complex ? "complex" : typeName;
  std::snprintf(words, size, "%s %s%s%s array", indefiniteArticle(first), sparse ? "sparse " : "",
                complex ? "complex " : "", typeName);
}
