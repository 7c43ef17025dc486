/*
 * Turns a wanted extent or zoom factor into two scale texts, then into the keys that type them
 * into the menu. Fit and Zoom each get both texts or give up with a note; Visit then builds the
 * keys, leaving them empty if either text is refused. Nothing is changed here: the caller gets
 * keys to feed to the program.
 */
#include "views/fit.h"

#include <cmath>
#include <cstdio>

#include "display/axes.h"
#include "interaction/entry_text.h"
#include "interaction/settings.h"

namespace views {

namespace {

// The keys of a visit that types both scales, or why it cannot.
ScaleChange Visit(const std::string& sx, const std::string& sy, const std::string& said) {
  ScaleChange change;
  std::string kx, ky, message;
  if (!settings::Keys("Sx", sx, kx, message) || !settings::Keys("Sy", sy, ky, message)) {
    change.note = message;
    return change;
  }
  change.ok = true;
  change.keys = settings::Visit(kx + ky);
  change.note = said + ": Sx " + sx + ", Sy " + sy + " typed into the menu; the orbit restarts";
  return change;
}

}  // namespace

std::optional<std::string> ScaleText(double pixelsPerUnit) {
  if (!(pixelsPerUnit > 0) || !std::isfinite(pixelsPerUnit)) return std::nullopt;
  // value = digits · 10^power, digits a three-digit integer, rounded down.
  int power = static_cast<int>(std::floor(std::log10(pixelsPerUnit))) - 2;
  // 12345 gives power 2 and digits 123, written "12300"; 2.5 gives power -2 and digits 250, cut to
  // 25 with power -1, written "2.5".
  double digits = std::floor(pixelsPerUnit / std::pow(10.0, power));
  if (digits >= 1000) {  // log10 rounded up at a power of ten
    ++power;
    digits = std::floor(digits / 10);
  }
  if (digits < 100) {
    --power;
    digits = std::floor(pixelsPerUnit / std::pow(10.0, power));
  }
  long long n = static_cast<long long>(digits);
  while (power < 0 && n % 10 == 0) {  // no trailing zeros after the point
    n /= 10;
    ++power;
  }
  std::string text = std::to_string(n);
  if (power > 0) {
    text += std::string(static_cast<std::size_t>(power), '0');
  } else if (power < 0) {
    const std::size_t decimals = static_cast<std::size_t>(-power);
    // Pads so that a digit stands before the point: 0.04567 gives 456 with four decimals, padded
    // to "00456" and split as "0.0456".
    if (text.size() <= decimals) text = std::string(decimals - text.size() + 1, '0') + text;
    const std::size_t whole = text.size() - decimals;
    text = text.substr(0, whole) + "." + text.substr(whole);
  }
  std::string why;
  // Refuses a text the field would not take, or would read as zero.
  if (!settings::Typeable(text, why) || EntryTextToReal(text) == 0) return std::nullopt;
  return text;
}

ScaleChange Fit(double xMax, double yMax, const std::string& what) {
  if (!(xMax > 0) || !(yMax > 0) || !std::isfinite(xMax) || !std::isfinite(yMax)) {
    return {false, "", "fit: nothing to fit yet (the orbit has not left its start)"};
  }
  // The scale is pixels per unit, so rounding it down in ScaleText can only show slightly more
  // than asked, never cut the extent.
  const auto sx = ScaleText(kFitFill * kOriginColumn / xMax);
  const auto sy = ScaleText(kFitFill * kOriginRow / yMax);
  if (!sx || !sy) return {false, "", "fit: the scales it needs are beyond what the menu can type"};
  return Visit(*sx, *sy, "fit to " + what);
}

ScaleChange Zoom(Real Sx, Real Sy, double factor) {
  const auto text = [factor](Real scale) -> std::optional<std::string> {
    // Multiplied as Real, the program's own number type, so that the exact text is tried on that
    // product before the three-digit one.
    const Real product = scale * Real(factor);
    if (auto exact = EntryTextFor(product)) return exact;
    return ScaleText(std::fabs(static_cast<double>(product)));
  };
  const auto sx = text(Sx), sy = text(Sy);
  const char* said = factor > 1 ? "zoom in" : "zoom out";
  if (!sx || !sy) return {false, "", std::string(said) + ": the menu cannot type the scales it needs"};
  return Visit(*sx, *sy, said);
}

}  // namespace views
