#include "views/lienard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "views/views.h"

namespace views {

namespace {

constexpr int kLeft = 8, kTop = 12, kBottomMargin = 12, kRightMargin = 8;

std::string Format(const char* format, double value) {
  char text[48];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

LienardFrame LienardFrameFor(int width, int height, double K, const instruments::ReferenceCycle* cycle,
                             const TimeSeries* series) {
  double xMax = 0, wMax = 0;
  const auto take = [&](double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    xMax = std::max(xMax, std::fabs(x));
    wMax = std::max(wMax, std::fabs(LienardW(K, x, y)));
  };
  if (cycle && cycle->exists && cycle->points) {
    for (const auto& p : *cycle->points) take(p.x, p.y);
  } else if (series) {
    for (std::uint32_t i = 0; i < series->Kept(); ++i) take(series->Kept(i).x, series->Kept(i).y);
  }
  if (!(xMax > 0)) xMax = 2.5;
  // The cubic's humps at x = ±1, |w| = 2K/3, stay in view.
  wMax = std::max({wMax, std::fabs(K) * 2 / 3, 1e-9});
  return {kLeft, kTop, width - kRightMargin, height - kBottomMargin, 1.15 * xMax, 1.15 * wMax};
}

void DrawLienard(const Canvas& canvas, double K, const instruments::ReferenceCycle* cycle, const TimeSeries* series) {
  canvas.Fill(kPanelBack);
  const LienardFrame f = LienardFrameFor(canvas.width, canvas.height, K, cycle, series);
  const auto c = [&](double x) { return std::llround(f.Column(x)); };
  const auto r = [&](double w) { return std::llround(f.Row(w)); };
  canvas.Text(0, 1, canvas.width >= 400 ? "Lienard plane: w = y + K(x^3/3 - x)" : "Lienard (x, w)", kPanelText);

  // The axes, with their half ranges.
  canvas.Line(f.left, r(0), f.right, r(0), kPanelAxis);
  canvas.Line(c(0), f.top, c(0), f.bottom, kPanelAxis);
  const std::string xLabel = "x " + Format("%.3g", f.xHalf), wLabel = "w " + Format("%.3g", f.wHalf);
  canvas.Text(f.right - 8 * static_cast<int>(xLabel.size()), static_cast<int>(r(0)) + 3, xLabel, kPanelText);
  canvas.Text(static_cast<int>(c(0)) + 3, f.top, wLabel, kPanelText);

  // The cubic, column by column: each column's span of rows from its left edge to its right,
  // so the steep middle stays joined. The slow branches |x| >= 1 in their own colour.
  for (int column = f.left; column <= f.right; ++column) {
    const double x0 = f.X(column - 0.5), x1 = f.X(column + 0.5), x = f.X(column);
    const double w0 = K * (x0 * x0 * x0 / 3 - x0), w1 = K * (x1 * x1 * x1 / 3 - x1);
    long long r0 = r(w0), r1 = r(w1);
    // A turn of the cubic inside the column (x = ±1) reaches its hump there.
    for (const double turn : {-1.0, 1.0}) {
      if (turn > std::min(x0, x1) && turn < std::max(x0, x1)) {
        const long long rt = r(K * (turn / 3 - turn));
        r0 = std::min(r0, rt);
        r1 = std::max(r1, rt);
      }
    }
    const std::uint8_t color = std::fabs(x) >= 1 ? kSlowBranch : kCubic;
    for (long long row = std::max<long long>(f.top, std::min(r0, r1));
         row <= std::min<long long>(f.bottom, std::max(r0, r1)); ++row)
      canvas.Put(column, row, color);
  }

  // The plotted orbit, point to point: of many points only every stride-th is drawn.
  if (series && series->Kept() > 0) {
    const std::uint32_t kept = series->Kept();
    const std::uint32_t stride = std::max<std::uint32_t>(1, kept / 20000);
    long long lastC = 0, lastR = 0;
    const auto next = [&](std::uint32_t i) { return i + stride < kept || i + 1 == kept ? i + stride : kept - 1; };
    for (std::uint32_t i = 0; i < kept; i = next(i)) {
      const TimeSeries::Sample& s = series->Kept(i);
      const long long pc = c(s.x), pr = r(LienardW(K, s.x, s.y));
      if (i > 0) canvas.Line(lastC, lastR, pc, pr, kPanelOrbit);
      lastC = pc;
      lastR = pr;
    }
  }

  // The true cycle over it, or why there is none.
  if (cycle && cycle->exists && cycle->points && !cycle->points->empty()) {
    const auto& points = *cycle->points;
    const auto& back = points.back();
    long long lastC = c(back.x), lastR = r(LienardW(K, back.x, back.y));
    for (const auto& p : points) {
      const long long pc = c(p.x), pr = r(LienardW(K, p.x, p.y));
      canvas.Line(lastC, lastR, pc, pr, kCycleLine);
      lastC = pc;
      lastR = pr;
    }
  } else {
    canvas.Text(0, canvas.height - 9, "true cycle: " + (cycle ? "none: " + cycle->absent : std::string("computing...")),
                kCycleNote);
  }
}

}  // namespace views
