#include "instruments/strip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "display/axes.h"
#include "instruments/reference_cycle.h"
#include "interaction/settings.h"
#include "platform/backend.h"
#include "platform/font.h"
#include "platform/pacing.h"

namespace strip {

namespace {

constexpr std::uint8_t kBackground = 0;
constexpr std::uint8_t kRule = 8;      // dark grey
constexpr std::uint8_t kText = 7;      // light grey
constexpr std::uint8_t kValue = 15;    // white
constexpr std::uint8_t kTrue = 10;     // light green
constexpr std::uint8_t kHelp = 3;      // cyan
constexpr std::uint8_t kButton = 1;    // blue
constexpr std::uint8_t kPicking = 14;  // yellow
constexpr char kDot = '\xFA';          // the middle dot of code page 866

constexpr int LineTop(int line) { return 4 + 10 * line; }

// The controls: a fixed place on the speed line, in character columns.
struct Button {
  Control control;
  int column, width;
};
constexpr int kSpeedLine = 3;
constexpr int kHelpLine = 4;
constexpr Button kButtons[] = {
    {Control::Pause, 52, 7}, {Control::Halve, 61, 5}, {Control::Double, 67, 5}, {Control::Full, 73, 6}};

// The views' toggles and the full screen one, on the last line.
constexpr int kViewsLine = 5;
constexpr std::uint8_t kOff = 8;  // a toggle that is off: dark grey
struct Toggle {
  Control control;
  int column;
  const char* label;
};
constexpr Toggle kToggles[] = {{Control::ViewCycle, 6, " cycle "},  {Control::ViewNullclines, 14, " nullclines "},
                               {Control::ViewField, 27, " field "}, {Control::ViewTime, 35, " x(t) "},
                               {Control::ViewOrbit, 42, " orbit "}, {Control::FullScreen, 67, " full screen "}};
// The plot's scale controls and the further views' toggles, on a line of their own.
constexpr int kPlaneLine = 6;
constexpr Toggle kPlaneControls[] = {{Control::Fit, 6, " fit "},
                                     {Control::ZoomIn, 12, " zoom in "},
                                     {Control::ZoomOut, 22, " zoom out "},
                                     {Control::ViewNumbers, 40, " numbers "},
                                     {Control::ViewLienard, 50, " Lienard "},
                                     {Control::ViewSweep, 60, " T(K) "}};
constexpr int Width(const char* label) { return *label ? 1 + Width(label + 1) : 0; }

void Text(std::uint8_t* pixels, int column, int line, const std::string& text, std::uint8_t color,
          std::uint8_t background = kBackground) {
  // The characters that fit the strip's width.
  const std::size_t fit = static_cast<std::size_t>(std::max(0, kWidth / 8 - column));
  std::uint8_t* origin = pixels + LineTop(line) * kWidth + column * 8;
  ForEachGlyphPixel(std::string_view(text).substr(0, std::min(fit, text.size())),
                    [&](long long dx, int dy, bool lit) { origin[dy * kWidth + dx] = lit ? color : background; });
}

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Number(double value) { return Format("%.7g", value); }

std::string Rate(double value) { return value >= 1e5 ? Format("%.3g", value) : Format("%.0f", value); }

}  // namespace

const char* NameOf(Control control) {
  for (const NamedControl& c : kNamedControls) {
    if (c.control == control) return c.name;
  }
  return "";
}

Control ControlNamed(const char* name) {
  for (const NamedControl& c : kNamedControls) {
    if (std::strcmp(c.name, name) == 0) return c.control;
  }
  return Control::None;
}

void Render(std::uint8_t* pixels, const instruments::CycleInstruments& live, const Plot& plot, const Pointer& pointer,
            const Speed& speed, const Status& status, Controls on, const Truth& truth) {
  std::memset(pixels, kBackground, kWidth * kHeight);
  std::memset(pixels, kRule, kWidth);

  // The plotted orbit since its last start. Overdue: more than twice the longer of the last
  // period and the true one since the last cycle ended; the orbit is then said not to go
  // round, with the range it keeps to, rather than shown with a period that no longer holds.
  const Real K = plot.K;
  const auto reference = instruments::RequestReferenceCycle(K);
  const bool complete = live.Cycles() > 0 && live.LastCrossing().complete;
  const instruments::Cycle& cycle = live.LastCrossing().last;
  double expected = complete ? static_cast<double>(cycle.period) : 0;
  if (reference && reference->exists && live.K() == K && reference->period > expected) expected = reference->period;
  const double since = static_cast<double>(live.Since());
  const bool overdue = expected > 0 && static_cast<double>(live.Time()) - since > 2 * expected;
  std::string line = "t " + Number(static_cast<double>(live.Time())) + "  cycles " + std::to_string(live.Cycles());
  if (overdue) {
    const instruments::Cycle& open = live.Open();
    line += "  not gone round since t " + Format("%.6g", since) + " x " +
            Format("%.3g", static_cast<double>(open.xMin)) + ".." + Format("%.3g", static_cast<double>(open.xMax)) +
            " y " + Format("%.3g", static_cast<double>(open.yMin)) + ".." +
            Format("%.3g", static_cast<double>(open.yMax));
  } else if (complete) {
    line += "  T " + Number(static_cast<double>(cycle.period)) + "  A " + Number(static_cast<double>(cycle.amplitude)) +
            "  y " + Format("%.5g", static_cast<double>(cycle.yMin)) + " .. " +
            Format("%.5g", static_cast<double>(cycle.yMax));
  } else {
    line += "  T -  A -";
  }
  Text(pixels, 0, 0, line, kValue);

  // The true cycle for this K, and how far the plotted one is off it.
  line = "true cycle (K " + Number(static_cast<double>(K)) + "): ";
  if (!reference) {
    line += "computing" + instruments::WhereComputed() + "...";
  } else if (!reference->exists) {
    line += "none, " + reference->absent;
  } else {
    line += "T " + Format("%.10g", reference->period) + "  A " + Format("%.10g", reference->amplitude);
    if (complete && !overdue && live.K() == K) {
      line += "  off by " + Percent((static_cast<double>(cycle.period) - reference->period) / reference->period);
    }
  }
  Text(pixels, 0, 1, line, kTrue);

  // What the screen shows: the bounds as the panel gives them, and the point under the pointer.
  line = "view |x| " + Number(static_cast<double>(kOriginColumn / plot.Sx)) + "  |y| " +
         Number(static_cast<double>(kOriginRow / plot.Sy));
  if (pointer.over) {
    const Real x = static_cast<Real>(pointer.column - kOriginColumn) / plot.Sx;
    const Real y = static_cast<Real>(kOriginRow - pointer.row) / plot.Sy;
    line += "   pointer x " + Number(static_cast<double>(x)) + "  y " + Number(static_cast<double>(y));
  }
  if (status.menu) {
    // The menu's keys and fields in English, in place of the view's bounds (the menu's panel
    // shows them).
    line = "menu: K value of K " + std::string(1, kDot) + " X Y start X0, Y0 " + kDot + " S Z scales Sx, Sy (px/unit)";
    Text(pixels, 0, 2, line, kPicking);
  } else {
    Text(pixels, 0, 2, line, kText);
  }

  // The speed of the plot and its controls: the rate asked for, and the one reached.
  if (speed.target > 0) {
    line = "speed " + Rate(speed.target) + " steps/s";
    if (speed.measured > 0 && !speed.paused) line += ", reached " + Rate(speed.measured);
  } else {
    line = "speed: full";
    if (speed.measured > 0 && !speed.paused) line += ", " + Rate(speed.measured) + " steps/s";
  }
  if (speed.paused) line += ", paused";
  Text(pixels, 0, kSpeedLine, line, kText);
  for (const Button& b : kButtons) {
    const char* label = b.control == Control::Pause    ? (speed.paused ? " run  " : " pause")
                        : b.control == Control::Halve  ? " 1/2"
                        : b.control == Control::Double ? " x2"
                                                       : " full";
    std::string text = label;
    text.resize(static_cast<std::size_t>(b.width), ' ');
    Text(pixels, b.column, kSpeedLine, text, kValue, kButton);
  }

  // The help line, or in its place what the program waits for, or the host's note.
  if (status.menu) {
    const std::string dot = std::string(" ") + kDot + " ";
    Text(pixels, 0, kHelpLine,
         "E W tolerances Epsilon X, Y" + dot + "C or F9 clear" + dot + "Esc, Enter close" + dot + "~ quit", kPicking);
  } else if (status.picking) {
    Text(pixels, 0, kHelpLine, "pick: click the new start point", kPicking);
  } else if (!status.note.empty()) {
    // A note too long for the line keeps its first word and its end (the file's name).
    constexpr std::size_t kColumns = kWidth / 8;
    std::string note = status.note;
    if (note.size() > kColumns) {
      const std::string head = note.substr(0, std::min(note.find(' ') + 1, kColumns / 2)) + "...";
      note = head + note.substr(note.size() - (kColumns - head.size()));
    }
    Text(pixels, 0, kHelpLine, note, kValue);
  } else {
    const std::string dot = std::string(" ") + kDot + " ";
    std::string letters;
    for (const settings::Setting& s : settings::kSettings) letters += std::string(1, s.letter) + " ";
    Text(pixels, 0, kHelpLine,
         "any key: menu" + dot + letters + "in menu" + dot + "C clear" + dot + "Esc quit" + dot + "click: new start",
         kHelp);
  }

  Text(pixels, 0, kViewsLine, "views", kText);
  for (const Toggle& t : kToggles) {
    const bool lit = !(kViewToggles & Bit(t.control)) || (on & Bit(t.control));
    Text(pixels, t.column, kViewsLine, t.label, lit ? kValue : kText, lit ? kButton : kOff);
  }

  Text(pixels, 0, kPlaneLine, "plot", kText);
  Text(pixels, 34, kPlaneLine, "more", kText);
  for (const Toggle& t : kPlaneControls) {
    const bool lit = !(kViewToggles & Bit(t.control)) || (on & Bit(t.control));
    Text(pixels, t.column, kPlaneLine, t.label, lit ? kValue : kText, lit ? kButton : kOff);
  }

  // Below the views: the equilibrium, why the orbit does not go round while it does not, and
  // the true orbit while its view is shown, one line each, in that order.
  int next = kPlaneLine + 1;
  Text(pixels, 0, next++, OriginLine(static_cast<double>(K)), kText);
  if (overdue && truth.motion) {
    double trueY = 0;
    const bool known = reference && reference->exists && reference->points && live.K() == K && truth.motion->Known() &&
                       CycleYAt(*reference->points, truth.motion->X(), truth.motion->Y(), trueY);
    Text(pixels, 0, next++, StallLine(*truth.motion, known ? &trueY : nullptr), kPicking);
  }
  if (!truth.orbit.empty()) Text(pixels, 0, next++, truth.orbit, kTrue);
}

Control HitTest(int x, int y) {
  const int planeTop = LineTop(kPlaneLine) - 1;
  if (y >= planeTop && y <= planeTop + 9) {
    for (const Toggle& t : kPlaneControls) {
      if (x >= t.column * 8 && x < (t.column + Width(t.label)) * 8) return t.control;
    }
    return Control::None;
  }
  const int viewsTop = LineTop(kViewsLine) - 1;
  if (y >= viewsTop && y <= viewsTop + 9) {
    for (const Toggle& t : kToggles) {
      if (x >= t.column * 8 && x < (t.column + Width(t.label)) * 8) return t.control;
    }
    return Control::None;
  }
  const int top = LineTop(kSpeedLine) - 1;
  if (y < top || y > top + 9) return Control::None;
  for (const Button& b : kButtons) {
    if (x >= b.column * 8 && x < (b.column + b.width) * 8) return b.control;
  }
  return Control::None;
}

void Press(Control control, double measured) {
  switch (control) {
    case Control::Pause:
      pacing::TogglePause();
      break;
    case Control::Halve:
      pacing::Halve(measured);
      break;
    case Control::Double:
      pacing::Double(measured);
      break;
    case Control::Full:
      pacing::SetRate(0);
      if (pacing::Paused()) pacing::TogglePause();
      break;
    case Control::FullScreen:
      backend::ToggleFullScreen();
      break;
    default:
      break;
  }
}

}  // namespace strip
