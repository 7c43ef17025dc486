#include "views/time_series.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "views/draw.h"
#include "views/views.h"

namespace views {

void TimeSeries::Restart(const ProgramState& s) {
  count_ = markCount_ = 0;
  t_ = 0;
  samples_[count_++] = {0, static_cast<float>(static_cast<double>(s.X)), static_cast<float>(static_cast<double>(s.Y))};
}

void TimeSeries::Shift(double t) {
  t_ += t;
  for (std::uint64_t i = 0; i < Kept(); ++i) samples_[i].t += t;
}

std::vector<double> TimeSeries::Marks() const {
  std::vector<double> out;
  const std::uint64_t kept = std::min<std::uint64_t>(markCount_, kMarks);
  for (std::uint64_t i = markCount_ - kept; i < markCount_; ++i) out.push_back(marks_[i % kMarks]);
  return out;
}

namespace {

constexpr int kLeft = 48;  // the plots' first column
constexpr int kPlotHeight = 60;
constexpr int kXTop = 12, kYTop = 78, kAxisRow = 142;

std::string Format(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The smallest of 1, 2, 5 times a power of ten at or above the value: a bound that changes
// seldom as the orbit grows.
double Bound(double value) {
  if (!(value > 0) || !std::isfinite(value)) return 1;
  const double power = std::pow(10, std::floor(std::log10(value)));
  for (const double m : {1.0, 2.0, 5.0, 10.0}) {
    if (m * power >= value) return m * power;
  }
  return 10 * power;
}

}  // namespace

void DrawTimeSeries(std::uint8_t* panel, const TimeSeries& series) {
  DrawTimeSeries(Canvas{panel, kTimeWidth, kTimeHeight}, series);
}

void DrawTimeSeries(const Canvas& canvas, const TimeSeries& series) {
  const int kRight = canvas.width - 8;  // the plots' last column
  canvas.Fill(kPanelBack);
  canvas.Text(0, 1,
              canvas.width >= kTimeWidth ? "x(t) and y(t) of the plotted orbit, the last " +
                                               std::to_string(kTimeCycles) + " cycles; marks: the cycles counted"
                                         : "x(t), y(t): last " + std::to_string(kTimeCycles) + " cycles",
              kPanelText);

  const std::uint32_t kept = series.Kept();
  const std::vector<double> marks = series.Marks();
  const double now = kept ? series.Kept(kept - 1).t : 0;
  double span = now - (kept ? series.Kept(0).t : 0);
  if (marks.size() >= 2) span = kTimeCycles * (marks.back() - marks[marks.size() - 2]);
  if (!(span > 0) || !std::isfinite(span)) span = 1;
  const double start = now - span;

  // The bounds of what is in view.
  std::uint32_t first = kept;
  while (first > 0 && series.Kept(first - 1).t >= start) --first;
  double xMax = 0, yMax = 0;
  for (std::uint32_t i = first; i < kept; ++i) {
    xMax = std::max(xMax, static_cast<double>(std::fabs(series.Kept(i).x)));
    yMax = std::max(yMax, static_cast<double>(std::fabs(series.Kept(i).y)));
  }
  xMax = Bound(xMax);
  yMax = Bound(yMax);

  const auto column = [&](double t) { return std::llround(kLeft + (t - start) / span * (kRight - kLeft)); };
  const auto row = [](int top, double value, double bound) {
    return std::llround(top + (kPlotHeight - 1) / 2.0 * (1 - value / bound));
  };

  // The axes: each plot's zero line and bounds, the time axis with the window's ends.
  const struct {
    int top;
    double bound;
    const char* name;
    std::uint8_t color;
  } plots[] = {{kXTop, xMax, "x", kPanelX}, {kYTop, yMax, "y", kPanelY}};
  for (const auto& p : plots) {
    canvas.Line(kLeft, row(p.top, 0, 1), kRight, row(p.top, 0, 1), kPanelAxis);
    canvas.Line(kLeft - 1, p.top, kLeft - 1, p.top + kPlotHeight - 1, kPanelAxis);
    canvas.Text(0, p.top, Format("%+.3g", p.bound), kPanelText);
    canvas.Text(0, p.top + kPlotHeight - 8, Format("%+.3g", -p.bound), kPanelText);
    canvas.Text(kLeft - 16, row(p.top, 0, 1) - 4, p.name, p.color);
  }
  canvas.Line(kLeft - 1, kAxisRow, kRight, kAxisRow, kPanelAxis);
  for (const double t : {start, now}) canvas.Line(column(t), kAxisRow, column(t), kAxisRow + 2, kPanelAxis);
  // The left edge as it is: before a whole window has passed, it lies at negative t.
  canvas.Text(kLeft, kAxisRow + 6, Format("t %.6g", start), kPanelText);
  const std::string end = Format("t %.6g", now);
  canvas.Text(kRight - 8 * static_cast<int>(end.size()), kAxisRow + 6, end, kPanelText);

  // The cycle marks, dotted across both plots.
  for (const double m : marks) {
    if (m < start) continue;
    for (int r = kXTop; r < kYTop + kPlotHeight; r += 2) canvas.Put(column(m), r, kPanelMark);
  }

  // The curves, point to point. Many points fall in one column: each column's rows are drawn
  // as one span from the row the curve enters it at, which joins it to the column before, so
  // the cost is a few operations a point rather than a line each; and of more than 16 points
  // a column only every stride-th is read, which keeps the fast parts (there the steps are
  // short and the points many) and bounds the cost of a drawing.
  const std::uint32_t stride = std::max<std::uint32_t>(1, (kept - first) / (16 * (kRight - kLeft)));
  for (const auto& p : plots) {
    const bool isX = p.color == kPanelX;
    long long spanColumn = 0, low = 0, high = 0, lastRow = 0;
    const auto flush = [&] {
      for (long long r = low; r <= high; ++r) canvas.Put(spanColumn, r, p.color);
    };
    // Every stride-th point, and the newest.
    const auto next = [&](std::uint32_t i) { return i + stride < kept || i + 1 == kept ? i + stride : kept - 1; };
    for (std::uint32_t i = first; i < kept; i = next(i)) {
      const TimeSeries::Sample& s = series.Kept(i);
      const long long c = column(s.t), r = row(p.top, isX ? s.x : s.y, p.bound);
      if (i == first) {
        spanColumn = c;
        low = high = r;
      } else if (c == spanColumn) {
        low = std::min(low, r);
        high = std::max(high, r);
      } else {
        flush();
        if (c == spanColumn + 1) {
          // The next column: the span runs from where the curve left the last one.
          spanColumn = c;
          low = std::min(lastRow, r);
          high = std::max(lastRow, r);
        } else {
          canvas.Line(spanColumn, lastRow, c, r, p.color);
          spanColumn = c;
          low = high = r;
        }
      }
      lastRow = r;
    }
    if (kept > first) flush();
  }
}

}  // namespace views
