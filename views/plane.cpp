#include "views/plane.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "display/screen_map.h"
#include "model/scheme.h"
#include "views/draw.h"
#include "views/views.h"

namespace views {

namespace {

constexpr int kFieldSpacing = 32;                                // pixels between the field's grid points
constexpr double kFieldHalf = 6;                                 // half a segment's length, in pixels
constexpr int kFieldHeadPixels = 3;                              // the brighter end
constexpr double kFieldBarb = 5;                                 // an arrowhead's barb, in pixels,
constexpr double kBarbCos = 0.8660254037844386, kBarbSin = 0.5;  // at 30 degrees to the segment

Canvas PlaneCanvas(std::uint8_t* plane) { return {plane, kPlaneWidth, kPlaneHeight}; }

// The row of y, clamped to just off the screen: N(Sy·y) as the plot rounds it.
long long RowOf(Real Sy, double y) {
  if (std::isnan(y)) return -1;
  const std::int64_t n = NearestInt64(Sy * Real(y));
  std::int32_t fitted;
  if (!Fits(n, fitted)) return (y > 0) == (Sy > 0) ? -1 : kPlaneHeight;
  return std::clamp<long long>(kOriginRow - static_cast<long long>(fitted), -1, kPlaneHeight);
}

}  // namespace

void DrawField(std::uint8_t* plane, Real K, const Mapping& map) {
  const Canvas canvas = PlaneCanvas(plane);
  const double k = static_cast<double>(K), sx = static_cast<double>(map.Sx), sy = static_cast<double>(map.Sy);
  if (!std::isfinite(k) || !std::isfinite(sx) || !std::isfinite(sy) || sx == 0 || sy == 0) return;
  const int firstColumn = kOriginColumn % kFieldSpacing, firstRow = kOriginRow % kFieldSpacing;
  for (int row = firstRow; row < kPlaneHeight; row += kFieldSpacing) {
    for (int column = firstColumn; column < kPlaneWidth; column += kFieldSpacing) {
      const double x = (column - kOriginColumn) / sx, y = (kOriginRow - row) / sy;
      // dx/dt = y and dy/dt, then as the screen shows them (rows grow down).
      const double u = sx * y, v = -sy * scheme::RhsY<double>{k}(x, y);
      const double length = std::hypot(u, v);
      if (!(length > 0) || !std::isfinite(length)) continue;
      const double ux = kFieldHalf * u / length, uy = kFieldHalf * v / length;
      const long long x0 = std::llround(column - ux), y0 = std::llround(row - uy);
      const long long x1 = std::llround(column + ux), y1 = std::llround(row + uy);
      canvas.Line(x0, y0, x1, y1, kFieldLine);
      const double head = (kFieldHeadPixels - 1) / kFieldHalf;
      canvas.Line(std::llround(column + ux * (1 - head)), std::llround(row + uy * (1 - head)), x1, y1, kFieldHead);
      // The arrowhead: two barbs back from the tip, either side of the segment.
      const double dx = u / length, dy = v / length;
      for (const double side : {-1.0, 1.0}) {
        const double bx = kFieldBarb * (dx * kBarbCos - side * dy * kBarbSin);
        const double by = kFieldBarb * (dy * kBarbCos + side * dx * kBarbSin);
        canvas.Line(x1, y1, std::llround(x1 - bx), std::llround(y1 - by), kFieldHead);
      }
    }
  }
}

void DrawNullclines(std::uint8_t* plane, Real K, const Mapping& map) {
  const Canvas canvas = PlaneCanvas(plane);
  // dx/dt = y = 0: the row of y = 0.
  const long long zeroRow = RowOf(map.Sy, 0);
  for (int column = 0; column < kPlaneWidth; ++column) canvas.Put(column, zeroRow, kNullclineX);

  const double k = static_cast<double>(K), sx = static_cast<double>(map.Sx);
  if (!std::isfinite(k) || !std::isfinite(sx) || sx == 0) return;
  if (k == 0) {
    // dy/dt = −x = 0: the column of x = 0.
    long long column, row;
    if (ScreenPoint(map.Sx, map.Sy, Real(0), Real(0), column, row))
      for (int r = 0; r < kPlaneHeight; ++r) canvas.Put(column, r, kNullclineY);
    return;
  }
  // dy/dt = 0 on y = f(x) = x / (K (1 − x²)). f is monotonic on each of its three pieces
  // (f' = (1 + x²) / (K (1 − x²)²)), so over the x that a column covers, N(Sx·x) = its
  // offset, the curve's rows are all those between the rows at the ends of the column's part
  // of each piece. A column that holds an asymptote has two parts, each running off the
  // screen towards it: nothing joins the pieces.
  const auto f = [k](double x) { return x / (k * (1 - x * x)); };
  const double asymptotes[2] = {-1, 1};
  for (int column = 0; column < kPlaneWidth; ++column) {
    const double offset = column - kOriginColumn;
    double a = (offset - 0.5) / sx, b = (offset + 0.5) / sx;
    if (a > b) std::swap(a, b);
    double ends[4] = {a, 0, 0, 0};
    int count = 1;
    for (const double x : asymptotes) {
      if (x > a && x < b) {
        ends[count++] = std::nextafter(x, -HUGE_VAL);
        ends[count++] = std::nextafter(x, HUGE_VAL);
      }
    }
    ends[count++] = b;
    for (int i = 0; i + 1 < count; i += 2) {
      const long long r0 = RowOf(map.Sy, f(ends[i])), r1 = RowOf(map.Sy, f(ends[i + 1]));
      for (long long r = std::max(0LL, std::min(r0, r1)); r <= std::min<long long>(kPlaneHeight - 1, std::max(r0, r1));
           ++r)
        canvas.Put(column, r, kNullclineY);
    }
  }
}

void DrawCycle(std::uint8_t* plane, std::span<const PhasePoint> points, const Mapping& map) {
  const Canvas canvas = PlaneCanvas(plane);
  if (points.empty()) return;
  long long lastColumn = 0, lastRow = 0;
  const PhasePoint& back = points.back();
  bool lastOk = ScreenPoint(map.Sx, map.Sy, Real(back.x), Real(back.y), lastColumn, lastRow);
  for (const PhasePoint& p : points) {
    long long column, row;
    const bool ok = ScreenPoint(map.Sx, map.Sy, Real(p.x), Real(p.y), column, row);
    // A point without a place on the 32-bit grid breaks the curve there.
    if (ok && lastOk) canvas.Line(lastColumn, lastRow, column, row, kCycleLine);
    lastColumn = column;
    lastRow = row;
    lastOk = ok;
  }
}

void DrawCycleAbsent(std::uint8_t* plane, std::string_view reason) {
  PlaneCanvas(plane).Text(4, kPlaneHeight - 12, "true cycle: none, " + std::string(reason), kCycleNote);
}

ComposedTable ComposedColors(const palette::Table& shown) {
  ComposedTable table;
  std::copy(shown.begin(), shown.end(), table.begin());
  const ColorTable views = Colors();
  std::copy(views.begin(), views.end(), table.begin() + kComposedView);
  return table;
}

void Compose(const Screen& screen, const std::uint8_t* under, const std::uint8_t* over, std::uint8_t* rgb) {
  const ComposedTable colors = ComposedColors(palette::Shown());
  for (int i = 0; i < kPlanePixels; ++i) {
    const palette::Rgb& color = colors[ComposedSource(screen.pixels[i], under ? under[i] : 0, over ? over[i] : 0)];
    rgb[3 * i] = color.red;
    rgb[3 * i + 1] = color.green;
    rgb[3 * i + 2] = color.blue;
  }
}

}  // namespace views
