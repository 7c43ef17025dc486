#include "display/number_format.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kDigits = 18;
constexpr int kExponentFormFrom = 36;

struct Decimal {
  char digits[kDigits];  // ASCII digits, the first non-zero unless the value is zero
  int exponent;          // the first digit stands for 10^exponent
};

// |value| to 18 significant digits, correctly rounded, ties to even. glibc's %Le conversion
// is exact and honours the rounding mode, so the default mode is set for the call.
Decimal EighteenDigits(long double magnitude) {
  Decimal result{};
  if (magnitude == 0) {
    for (char& c : result.digits) c = '0';
    result.exponent = 0;
    return result;
  }
  const int savedMode = std::fegetround();
  std::fesetround(FE_TONEAREST);
  char text[64];
  std::snprintf(text, sizeof text, "%.*Le", kDigits - 1, magnitude);
  std::fesetround(savedMode);

  // Read the digits rather than assume the decimal point character, which follows the locale.
  int count = 0;
  const char* p = text;
  for (; *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9' && count < kDigits) result.digits[count++] = *p;
  }
  result.exponent = std::atoi(p + 1);
  return result;
}

std::string PadLeft(std::string text, int width) {
  if (width <= 0 || text.size() >= static_cast<std::size_t>(width)) return text;
  std::string padded(static_cast<std::size_t>(width) - text.size(), ' ');
  padded += text;
  return padded;
}

std::string ExponentForm(bool negative, const Decimal& d) {
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "%04d", d.exponent);
  std::string text(negative ? "-" : " ");
  text += d.digits[0];
  text += '.';
  text.append(d.digits + 1, kDigits - 1);
  text += "E+";
  text += exponent;
  return text;
}

std::string FixedForm(bool negative, const Decimal& d, int decimals) {
  // The shown value is the integer N = round(|v| * 10^decimals), built here as a digit string.
  // The 18 digits D make |v| = D * 10^(exponent - 17), so N = D * 10^shift before rounding.
  const int shift = d.exponent - (kDigits - 1) + decimals;
  std::string n;
  if (shift >= 0) {
    n.assign(d.digits, kDigits);
    n.append(shift, '0');
  } else {
    const int kept = kDigits + shift;  // digits of D left of the rounding position
    if (kept >= 0) {
      n.assign(d.digits, kept);
      const bool roundUp = kept < kDigits && d.digits[kept] >= '5';
      if (roundUp) {
        int i = kept - 1;
        for (; i >= 0 && n[i] == '9'; --i) n[i] = '0';
        if (i >= 0) {
          ++n[i];
        } else {
          n.insert(n.begin(), '1');
        }
      }
    }
    // kept < 0: the value is below a tenth of the last decimal's unit, so it shows as zero.
  }

  // At least one integer digit, then exactly `decimals` of them after the point.
  if (static_cast<int>(n.size()) < decimals + 1) n.insert(0, decimals + 1 - n.size(), '0');
  const std::size_t firstNonZero = n.find_first_not_of('0');
  const std::size_t integerLength = n.size() - decimals;
  std::size_t start = firstNonZero < integerLength - 1 ? firstNonZero : integerLength - 1;

  std::string text(negative ? "-" : "");
  text.append(n, start, integerLength - start);
  text += '.';
  text.append(n, integerLength, decimals);
  return text;
}

}  // namespace

std::string RealToText(Real real, int width, int decimals) {
  // The C library's conversions work on the host's long double, which holds the value exactly.
  const long double value = HostLongDouble(real);
  if (std::isnan(value)) return PadLeft("NAN", width);
  const bool negative = std::signbit(value);
  if (std::isinf(value)) return PadLeft(negative ? "-INF" : "+INF", width);

  const Decimal d = EighteenDigits(std::fabs(value));
  if (d.exponent >= kExponentFormFrom) return PadLeft(ExponentForm(negative, d), width);
  return PadLeft(FixedForm(negative, d, decimals), width);
}
