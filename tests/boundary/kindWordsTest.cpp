// The words a refusal names an array's kind by, with the article as spoken.
#include "kindWords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the phrases for array kinds at two levels: describeArrayKind writes a whole phrase into
// the caller's buffer, and indefiniteArticle gives the article for one word. A table drives the
// first through plain, sparse and complex kinds, a few direct calls probe the second, and an
// overlong name checks how the phrase is cut. The tests share no state and can run in any order.
TEST(KindWords, EveryClassNameGetsItsArticle) {
  struct Case {
    const char* typeName;
    bool sparse, complex;
    const char* words;
  };
  // The article follows the first word of the phrase, not the class name: int32 alone gives "an
  // int32 array", but with complex set the first word is "complex", so it becomes "a complex int32
  // array". Sparse comes before complex when both are set.
  const std::vector<Case> cases = {
      // MATLAB's and Octave's class names
      {"double", false, false, "a double array"},
      {"single", false, false, "a single array"},
      {"int8", false, false, "an int8 array"},
      {"int16", false, false, "an int16 array"},
      {"int32", false, false, "an int32 array"},
      {"int64", false, false, "an int64 array"},
      {"uint8", false, false, "a uint8 array"},
      {"uint64", false, false, "a uint64 array"},
      {"logical", false, false, "a logical array"},
      {"char", false, false, "a char array"},
      {"cell", false, false, "a cell array"},
      {"struct", false, false, "a struct array"},
      {"function_handle", false, false, "a function_handle array"},
      {"unknown", false, false, "an unknown array"},
      {"inputParser", false, false, "an inputParser array"},
      {"double", true, false, "a sparse double array"},
      {"double", false, true, "a complex double array"},
      {"double", true, true, "a sparse complex double array"},
      {"int32", false, true, "a complex int32 array"},
      // NumPy's dtype names
      {"float32", false, false, "a float32 array"},
      {"complex128", false, false, "a complex128 array"},
      {"object", false, false, "an object array"},
      {"bool", false, false, "a bool array"},
      {"uint16", false, false, "a uint16 array"},
      {"str", false, false, "a str array"},
  };
  for (const Case& c : cases) {
    char words[kindWordsSize];
    describeArrayKind(c.typeName, c.sparse, c.complex, words, sizeof words);
    EXPECT_STREQ(words, c.words);
  }
}

// The first letter does not settle it: "unique" takes "a" and "undefined" takes "an", though both
// begin with "un".
TEST(KindWords, WordsStartingWithUAreReadBySound) {
  EXPECT_STREQ(indefiniteArticle("unique"), "a");
  EXPECT_STREQ(indefiniteArticle("user"), "a");
  EXPECT_STREQ(indefiniteArticle("utility"), "a");
  EXPECT_STREQ(indefiniteArticle("undefined"), "an");
  // A capital vowel counts like a small one.
  EXPECT_STREQ(indefiniteArticle("Object"), "an");
  EXPECT_STREQ(indefiniteArticle(""), "a");
}

TEST(KindWords, LongNamesAreCutToTheBuffer) {
  const std::string longName(300, 'x');
  char words[kindWordsSize];
  describeArrayKind(longName.c_str(), false, false, words, sizeof words);
  // The last byte of the buffer holds the terminating null, so the text can fill one less than its
  // size. Uncut, the phrase would have 2 + 300 + 6 = 308 characters; a larger kindWordsSize needs
  // a longer name here.
  EXPECT_EQ(std::string(words).size(), kindWordsSize - 1);
  EXPECT_EQ(std::string(words).substr(0, 4), "a xx");
}

}  // namespace
