/*
 * Checks the text that RealToText makes of a Real, given a minimum width and a number of decimals.
 * The expected strings pin down two roundings in a row: the value is first reduced to 18
 * significant digits, then that decimal is rounded to the requested places, and digits past the
 * eighteenth are filled with zeros. Values that reach 10^36 after the first rounding switch to an
 * exponent form with a fixed layout. Tables of rows go through one helper that compares whole
 * strings, so signs, blanks and trailing zeros all count. The last test leaves the tables and
 * changes the floating-point rounding mode around the calls.
 */
#include "display/number_format.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// One call and its exact result; what only labels the row in a failure message.
struct Row {
  const char* what;
  Real value;
  int width;
  int decimals;
  const char* expected;
};

// A mismatch does not stop the loop, so one run reports every failing row of a table.
void ExpectRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    EXPECT_EQ(RealToText(row.value, row.width, row.decimals), row.expected) << row.what;
  }
}

const Real kHuge = std::numeric_limits<Real>::max();
const Real kTiniest = RealFromBits(0x0000, 1);  // smallest subnormal, about 3.6e-4951
// 999999999999999999474311327412912128: the largest Real whose 18-digit form stays below 10^36.
const Real kLastFixed = RealFromBits(0x4076, 0xC097CE7BC90715AC);
// 999999999999999999546368921450840064: its successor, whose 18-digit form is 10^36.
const Real kFirstExponent = RealFromBits(0x4076, 0xC097CE7BC90715AD);

TEST(RealToText, PanelValues) {
  // Real operands keep the divisions below out of integer arithmetic, where 320 / 120 would be 2
  // instead of 2.6666666667.
  const Real r320 = 320, r240 = 240, r1 = 1;
  // The "rounded twice" row tells two roundings from one: 1.0000000000499999999 becomes
  // 1.00000000005000000 at 18 digits, and its tenth decimal then rounds up to 1. Rounding the
  // value once would leave 1.0000000000. In exponent form a positive number has a blank where the
  // minus would stand.
  ExpectRows({
      {"zero", 0.0L, 1, 11, "0.00000000000"},
      {"120", 120.0L, 1, 10, "120.0000000000"},
      {"45", 45.0L, 1, 10, "45.0000000000"},
      {"2", 2.0L, 1, 10, "2.0000000000"},
      {"0.0005", 0.0005L, 1, 10, "0.0005000000"},
      {"320/120", r320 / 120, 1, 10, "2.6666666667"},
      {"240/45", r240 / 45, 1, 10, "5.3333333333"},
      {"-2.5", -2.5L, 1, 10, "-2.5000000000"},
      {"1/3", r1 / 3, 1, 11, "0.33333333333"},
      {"1e-33", 1e-33L, 1, 10, "0.0000000000"},
      {"-1e-33", -1e-33L, 1, 10, "-0.0000000000"},
      {"6e-11", 6e-11L, 1, 10, "0.0000000001"},
      {"9.99999999995", 9.99999999995L, 1, 10, "10.0000000000"},
      {"rounded twice", 1.0000000000499999999L, 1, 10, "1.0000000001"},
      {"2e9/3", 2e9L / 3, 1, 10, "666666666.6666666670"},
      {"1e20", 1e20L, 1, 10, "100000000000000000000.0000000000"},
      {"9.9e35", 9.9e35L, 1, 10, "990000000000000000000000000000000000.0000000000"},
      {"1e36", 1e36L, 1, 10, " 1.00000000000000000E+0036"},
      {"-1e36", -1e36L, 1, 10, "-1.00000000000000000E+0036"},
      {"320/1e-40", r320 / 1e-40L, 1, 10, " 3.20000000000000000E+0042"},
      {"320/-2", r320 / -2, 1, 10, "-160.0000000000"},
      {"negative zero", -0.0L, 1, 10, "-0.0000000000"},
  });
}

// Reduction to 18 digits is ties to even on the exact value, before the half-away rounding.
TEST(RealToText, EighteenDigitTiesGoToEven) {
  // The first row has 19 digits and ends in 5, an exact tie; the even neighbour ...000 wins, where
  // half-away would give ...010. In the last row the Real lies just under 5e-19, but at 18 digits
  // it reads 5.00000000000000000e-19, and the second rounding then lifts it to 1e-18.
  ExpectRows({
      {"...00|5 stays", 1000000000000000005.0L, 1, 10, "1000000000000000000.0000000000"},
      {"...01|5 goes up", 1000000000000000015.0L, 1, 10, "1000000000000000020.0000000000"},
      {"negative ...02|5 stays", -1000000000000000025.0L, 1, 10, "-1000000000000000020.0000000000"},
      {"...678|.5 stays", 123456789012345678.5L, 1, 1, "123456789012345678.0"},
      {"...677|.5 goes up", 123456789012345677.5L, 1, 1, "123456789012345678.0"},
      {"tie carries to 10^18", 999999999999999999.5L, 1, 1, "1000000000000000000.0"},
      // 1 + 2^-18 and 1 + 3*2^-18 are exact with 18 decimals, one digit more than kept.
      {"1.000003814697265625", 1 + std::ldexp(1.0L, -18), 1, 18, "1.000003814697265620"},
      {"1.000011444091796875", 1 + std::ldexp(3.0L, -18), 1, 18, "1.000011444091796880"},
      {"5e-19 is 4.99..e-19 exactly", 5e-19L, 1, 18, "0.000000000000000001"},
  });
}

TEST(RealToText, DecimalRoundingIsHalfAwayWithCarry) {
  // 2.25 is exact in binary, so 2.3 can only come from half-away; ties to even would give 2.2. A
  // carry may lengthen the integer part, as 99.95 shows. A negative value that rounds to zero
  // keeps its minus.
  ExpectRows({
      {"2.25", 2.25L, 1, 1, "2.3"},
      {"-2.25", -2.25L, 1, 1, "-2.3"},
      {"-9.99999999995", -9.99999999995L, 1, 10, "-10.0000000000"},
      {"0.99999999995", 0.99999999995L, 1, 10, "1.0000000000"},
      {"99.999999999995", 99.999999999995L, 1, 11, "100.00000000000"},
      {"9.95", 9.95L, 1, 1, "10.0"},
      {"99.95", 99.95L, 1, 1, "100.0"},
      {"half of the last unit", 5e-11L, 1, 10, "0.0000000001"},
      {"just below half", 4.9999999999999999e-11L, 1, 10, "0.0000000000"},
      {"0.05", 0.05L, 1, 1, "0.1"},
      {"-0.04", -0.04L, 1, 1, "-0.0"},
      {"1/3 one decimal", 1.0L / 3, 1, 1, "0.3"},
  });
}

TEST(RealToText, DigitsBeyondTheEighteenthAreZero) {
  // The count starts at the first nonzero digit, not at the decimal point. 4/3 therefore has 17
  // correct decimals and a zero in the eighteenth, while 2/3 has all 18. The 21-digit integer
  // loses its last three digits to zeros even before the point.
  ExpectRows({
      {"1/3", 1.0L / 3, 1, 18, "0.333333333333333333"},
      {"2/3", 2.0L / 3, 1, 18, "0.666666666666666667"},
      {"4/3", 4.0L / 3, 1, 18, "1.333333333333333330"},
      {"1e-18", 1e-18L, 1, 18, "0.000000000000000001"},
      {"4.9e-19", 4.9e-19L, 1, 18, "0.000000000000000000"},
      {"21-digit integer", 123456789012345678901.0L, 1, 2, "123456789012345679000.00"},
      {"last fixed", kLastFixed, 1, 10, "999999999999999999000000000000000000.0000000000"},
      {"last fixed, 18 decimals", kLastFixed, 1, 18, "999999999999999999000000000000000000.000000000000000000"},
  });
}

TEST(RealToText, ExponentFormFromTenToTheThirtySix) {
  // The form is chosen after the reduction to 18 digits, so a Real slightly below 10^36 already
  // takes the exponent form once it rounds up to it. That form has 17 decimals and a four-digit
  // exponent whatever decimals says.
  ExpectRows({
      {"first rounding to 10^36", kFirstExponent, 1, 10, " 1.00000000000000000E+0036"},
      {"Real below 1e36L", std::nextafter(1e36L, 0.0L), 1, 10, " 1.00000000000000000E+0036"},
      {"decimals ignored (1)", 1e36L, 1, 1, " 1.00000000000000000E+0036"},
      {"decimals ignored (18)", -1e36L, 1, 18, "-1.00000000000000000E+0036"},
      {"1e100", 1e100L, 1, 10, " 1.00000000000000000E+0100"},
      {"largest finite", kHuge, 1, 10, " 1.18973149535723177E+4932"},
      {"most negative finite", -kHuge, 1, 10, "-1.18973149535723177E+4932"},
  });
}

TEST(RealToText, SmallestSubnormalShowsAsZero) {
  ExpectRows({
      {"tiniest", kTiniest, 1, 10, "0.0000000000"},
      {"-tiniest", -kTiniest, 1, 10, "-0.0000000000"},
      {"tiniest, 18 decimals", kTiniest, 1, 18, "0.000000000000000000"},
  });
}

TEST(RealToText, WidthPadsOnTheLeftAndNeverCuts) {
  // "2.0000000000" is 12 characters, so width 20 adds 8 blanks. The exponent form is 26 characters
  // including its sign place: width 30 adds 4 blanks in front of the one already there.
  ExpectRows({
      {"2 in 20", 2.0L, 20, 10, "        2.0000000000"},
      {"-2.5 in 20", -2.5L, 20, 10, "       -2.5000000000"},
      {"exact width", 2.0L, 12, 10, "2.0000000000"},
      {"too narrow", 120.0L, 5, 10, "120.0000000000"},
      {"exponent form in 30", 1e36L, 30, 10, "     1.00000000000000000E+0036"},
      {"exponent form in 26", -1e36L, 26, 10, "-1.00000000000000000E+0036"},
  });
}

TEST(RealToText, NonFiniteValues) {
  const Real inf = std::numeric_limits<Real>::infinity();
  const Real nan = std::numeric_limits<Real>::quiet_NaN();
  // Infinity shows a plus, unlike finite positive values, and a NaN shows no sign even when its
  // sign bit is set.
  ExpectRows({
      {"+inf", inf, 1, 10, "+INF"},
      {"-inf", -inf, 1, 10, "-INF"},
      {"nan", nan, 1, 10, "NAN"},
      {"negative nan", -nan, 1, 10, "NAN"},
      {"+inf in 6", inf, 6, 10, "  +INF"},
      {"nan in 6", nan, 6, 18, "   NAN"},
  });
}

// The digits must not follow whatever rounding mode the caller left set, and that mode is kept.
TEST(RealToText, IndependentOfRoundingMode) {
  const Real two = 2.0L, three = 3.0L;
  // Divided before the loop, under the mode in force at entry, so each pass formats the same bits
  // and only the formatting can differ.
  const Real twoThirds = two / three;
  for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    ASSERT_EQ(std::fesetround(mode), 0);
    const std::string tie = RealToText(1000000000000000005.0L, 1, 10);
    const std::string thirds = RealToText(twoThirds, 1, 18);
    // Read before the mode is put back, or the check below would only see FE_TONEAREST.
    const int after = std::fegetround();
    // The mode belongs to the whole thread. It is restored before the checks so that the test
    // framework and later tests do not run under a directed mode.
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(tie, "1000000000000000000.0000000000") << "mode " << mode;
    EXPECT_EQ(thirds, "0.666666666666666667") << "mode " << mode;
    EXPECT_EQ(after, mode);
  }
}

}  // namespace
