// readRecordNumber: the forms the file rules take and those they refuse
// (among them what from_chars would read: "infinity", hexadecimal, a
// missing exponent), the signs of Inf, NaN and zero, results beyond the
// doubles either way, and decimal numbers at rounding edges: the midpoint
// of two neighbouring doubles, written out exactly, must round to the even
// one, and a digit more or less either way to the nearer.  glibc's strtod,
// correctly rounded too, is the second opinion on every decimal number,
// and on the plain reading of the common form (readPlainDecimal).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "recordNumber.h"

namespace {

uint64_t bitsOf(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

double fromBits(uint64_t bits) {
  double value = 0.0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

bool read(const std::string& text, double& value) {
  return readRecordNumber(text.data(), text.data() + text.size(), value);
}

// The value read, checked to be a number.
double number(const std::string& text) {
  double value = -12345.0;
  EXPECT_TRUE(read(text, value)) << '"' << text << '"';
  return value;
}

double strtodOf(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// `value` written out exactly: every finite double is a finite decimal.
std::string exactDecimal(double value) {
  std::vector<char> text(1200);
  std::snprintf(text.data(), text.size(), "%.1100e", value);
  std::string written(text.data());
  const size_t exponent = written.find('e');
  size_t last = exponent - 1;
  while (written[last] == '0') --last;
  if (written[last] == '.') --last;
  return written.substr(0, last + 1) + written.substr(exponent);
}

TEST(RecordNumber, TakesTheDecimalFormsAndInfAndNaN) {
  const std::vector<std::string> decimals = {
      "0", "-0", "+0", "12", "-12", "+12", "0.5", ".5", "5.", "-.5", "+5.", "1e5", "1E5", "1e+5", "1e-5", "-1.5e-3",
      "1.e5", ".5e1", "00000000001", "0.1234567890123456789", "12345678901234567890", "1e-320", "4.9e-324",
      "1.7976931348623157e308", "2.2250738585072011e-308", "0.1", "0.3", "123456.789", "9007199254740993"};
  for (const std::string& text : decimals) {
    const double value = number(text);
    EXPECT_EQ(bitsOf(value), bitsOf(strtodOf(text))) << text;
  }
  EXPECT_EQ(bitsOf(number("-0")), bitsOf(-0.0));
  EXPECT_EQ(bitsOf(number("+0")), bitsOf(0.0));
  const double inf = std::numeric_limits<double>::infinity();
  for (const char* text : {"inf", "INF", "Inf", "iNf", "+inf"}) EXPECT_EQ(number(text), inf) << text;
  for (const char* text : {"-inf", "-INF", "-Inf"}) EXPECT_EQ(number(text), -inf) << text;
  // Python's float gives NaN the sign written: the quiet NaN, sign bit clear
  // or set.
  for (const char* text : {"nan", "NaN", "NAN", "+nan"}) EXPECT_EQ(bitsOf(number(text)), 0x7ff8000000000000u) << text;
  for (const char* text : {"-nan", "-NaN"}) EXPECT_EQ(bitsOf(number(text)), 0xfff8000000000000u) << text;
}

TEST(RecordNumber, RefusesEveryOtherForm) {
  const std::vector<std::string> refused = {
      "", "+", "-", ".", "+.", "-.", "e5", ".e1", "1e", "1e+", "1E-", "1e5e5", "1e5.", "1.2.3", "1..2", "--1", "+-3",
      "1-2", "0x1F", "0x1p3", "infinity", "Infinity", "-infinity", "in", "infx", "inf5", "nan(1)", "nana", "na",
      "1_000", "1,5", " 1", "1 ", "\t1", "2i", "1d5", "1f", "x", "e", "1e5 ", std::string("1\0", 2),
      std::string("\0" "1", 2), std::string("1\0" "2", 3), "\xef\xbb\xbf" "1", "\xb9", "1\xb9"};
  for (const std::string& text : refused) {
    double value = 42.0;
    EXPECT_FALSE(read(text, value)) << '"' << text << '"';
    EXPECT_EQ(value, 42.0) << "a refusal leaves the value alone: " << text;
  }
}

TEST(RecordNumber, ResultsBeyondTheDoublesAreInfiniteOrZero) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::string zeros(400, '0');
  struct Case {
    std::string text;
    double expected;
  };
  const std::vector<Case> cases = {
      {"1e400", inf}, {"-1e400", -inf}, {"1.7976931348623159e308", inf}, {"1e99999999999999999999999", inf},
      {"-1e-400", -0.0}, {"1e-400", 0.0}, {"2e-324", 0.0}, {"-2.4e-324", -0.0}, {"1e-99999999999999999999999", 0.0},
      {"1" + zeros, inf}, {"0." + zeros + "1", 0.0}, {"-." + zeros + "1", -0.0},
      // Beyond the doubles only before the exponent is applied.
      {"0." + zeros + "1e401", 1.0}, {"1" + zeros + "e-400", 1.0}, {"0e99999999999999999999", 0.0},
      {"3e-324", 4.9406564584124654e-324}, {"1.7976931348623158e308", 1.7976931348623157e308}};
  for (const Case& c : cases) {
    const double value = number(c.text);
    EXPECT_EQ(bitsOf(value), bitsOf(c.expected)) << c.text.substr(0, 40);
    EXPECT_EQ(bitsOf(value), bitsOf(strtodOf(c.text))) << c.text.substr(0, 40);
  }
}

// Midpoints between neighbouring doubles, written out exactly, round to
// the one with an even significand; a last digit 1 beyond the midpoint, or
// a midpoint one unit lower in the last written digit, to the nearer one.
TEST(RecordNumber, RoundsMidpointsToEvenAndTheRestToTheNearest) {
  std::mt19937_64 generator(20);
  std::vector<double> lows = {1.0, 0.1, 9007199254740992.0, 1.7976931348623155e308, 2.2250738585072009e-308,
                              4.9406564584124654e-324, 123456.0, 1e22, 1e23, 5e-324};
  std::uniform_int_distribution<uint64_t> finiteBits(1, 0x7fefffffffffffffu - 1);
  for (int k = 0; k < 400; ++k) lows.push_back(fromBits(finiteBits(generator)));
  for (const double low : lows) {
    const double high = std::nextafter(low, std::numeric_limits<double>::infinity());
    // The midpoint is exact in long double only where the exponent range
    // allows; written from the two decimals instead: the midpoint of two
    // doubles has one more binary digit, so its decimal is low's plus half
    // the gap, and the gap is a power of two.
    const long double half = (static_cast<long double>(high) - static_cast<long double>(low)) / 2;
    const long double middle = static_cast<long double>(low) + half;
    if (middle - static_cast<long double>(low) != half || static_cast<long double>(high) - middle != half) continue;
    std::vector<char> text(1400);
    std::snprintf(text.data(), text.size(), "%.1300Le", middle);
    std::string written(text.data());
    const size_t exponentAt = written.find('e');
    size_t last = exponentAt - 1;
    while (written[last] == '0') --last;
    const std::string mantissa = written.substr(0, last + 1);
    const std::string exponent = written.substr(exponentAt);
    const double even = (bitsOf(low) & 1) == 0 ? low : high;
    const std::string midpoint = mantissa + exponent;
    EXPECT_EQ(bitsOf(number(midpoint)), bitsOf(even)) << midpoint.substr(0, 60);
    // 1e23 is such a midpoint: its mantissa "1." has no digit to lower.
    if (mantissa.back() == '.') continue;
    std::string below = mantissa;
    --below.back();  // not 0: trailing zeros are cut
    // A tenth of the last digit's unit away from the midpoint, on either
    // side: nearer to one double than to the other, where that tenth is
    // well inside the gap (it is unless the midpoint has few digits).
    const std::string above = mantissa + "1" + exponent;
    below += "9" + exponent;
    if (std::strtold(above.c_str(), nullptr) < static_cast<long double>(high) &&
        std::strtold(below.c_str(), nullptr) > static_cast<long double>(low)) {
      EXPECT_EQ(bitsOf(number(above)), bitsOf(high)) << midpoint.substr(0, 60);
      EXPECT_EQ(bitsOf(number(below)), bitsOf(low)) << midpoint.substr(0, 60);
    }
    for (const std::string& t : {midpoint, above, below})
      EXPECT_EQ(bitsOf(number(t)), bitsOf(strtodOf(t)));
    // Each double written out exactly is itself.
    EXPECT_EQ(bitsOf(number(exactDecimal(low))), bitsOf(low));
  }
}

TEST(RecordNumber, ShortDecimalsAgreeWithStrtod) {
  std::mt19937_64 generator(7);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> length(1, 25);
  std::uniform_int_distribution<int> exponent(-340, 320);
  for (int k = 0; k < 20000; ++k) {
    std::string text;
    const int digits = length(generator);
    const int point = std::uniform_int_distribution<int>(0, digits)(generator);
    for (int d = 0; d < digits; ++d) {
      if (d == point) text += '.';
      text += static_cast<char>('0' + digit(generator));
    }
    if (k % 2 == 0) text += "e" + std::to_string(exponent(generator));
    if (k % 3 == 0) text = "-" + text;
    EXPECT_EQ(bitsOf(number(text)), bitsOf(strtodOf(text))) << text;
    // The plain reading, where it takes the whole field, agrees; it takes
    // every field of up to 19 digits and no exponent whose digits are
    // below 2^53.
    double plain = 0.0;
    const char* end = readPlainDecimal(text.data(), text.data() + text.size(), plain);
    if (end == text.data() + text.size()) {
      EXPECT_EQ(bitsOf(plain), bitsOf(strtodOf(text))) << text;
    } else if (k % 2 == 1 && digits <= 15) {
      ADD_FAILURE() << "a plain decimal not read plainly: " << text;
    }
  }
}

TEST(RecordNumber, ThePlainReadingStopsWhereThePlainDecimalEnds) {
  struct Case {
    std::string text;
    size_t end;  // where it stops, or npos for null
  };
  const size_t none = std::string::npos;
  const std::vector<Case> cases = {
      {"12", 2}, {"-1.5", 4}, {"+.5", 3}, {"5.", 2}, {"1.2.3", 3}, {"12x", 2}, {"1 2", 1}, {"1,2", 1},
      {"1e5", none}, {"1E5", none}, {"", none}, {"-", none}, {".", none}, {"+.", none}, {"inf", none}, {"nan", none},
      {"12345678901234567890", none}, {"9007199254740993", none}, {"9007199254740992", 16},
      {"0.00000000000000000000001", none}, {std::string("1\0" "2", 3), 1}};
  for (const Case& c : cases) {
    double value = 0.0;
    const char* end = readPlainDecimal(c.text.data(), c.text.data() + c.text.size(), value);
    if (c.end == none) {
      EXPECT_EQ(end, nullptr) << c.text;
    } else {
      ASSERT_NE(end, nullptr) << c.text;
      EXPECT_EQ(static_cast<size_t>(end - c.text.data()), c.end) << c.text;
      EXPECT_EQ(bitsOf(value), bitsOf(strtodOf(c.text.substr(0, c.end)))) << c.text;
    }
  }
}

}  // namespace

namespace {

// Numbers that one multiplication or division gives (digits below 2^53, a
// power of ten up to 22 either way) and those just outside, which take the
// general reading: both agree with strtod at the edges of that shortcut.
TEST(RecordNumber, OneRoundingShortcutAgreesAtItsEdges) {
  std::mt19937_64 generator(53);
  const uint64_t limit = uint64_t{1} << 53;
  std::vector<uint64_t> mantissas = {0, 1, 9, limit - 1, limit, limit + 1, 9999999999999999u, 10000000000000000u,
                                     18446744073709551615u};
  std::uniform_int_distribution<uint64_t> below(0, limit);
  for (int k = 0; k < 300; ++k) mantissas.push_back(below(generator));
  for (const uint64_t m : mantissas) {
    for (int scale = -25; scale <= 25; ++scale) {
      const std::string digits = std::to_string(m);
      std::vector<std::string> texts = {digits + "e" + std::to_string(scale)};
      if (scale < 0 && static_cast<size_t>(-scale) < digits.size()) {
        // The same number with a point and no exponent, and with both.
        const size_t point = digits.size() - static_cast<size_t>(-scale);
        texts.push_back(digits.substr(0, point) + "." + digits.substr(point));
        texts.push_back("000" + digits.substr(0, point) + "." + digits.substr(point) + "0e0");
      }
      for (const std::string& text : texts) EXPECT_EQ(bitsOf(number(text)), bitsOf(strtodOf(text))) << text;
    }
  }
}

}  // namespace
