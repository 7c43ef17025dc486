// The strip's host: which pointer events are the strip's, the rows it reports changed, the
// parameters it draws, and the speed it measures for the controls.
#include "host/strip_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "instruments/orbit_record.h"
#include "instruments/reference_cycle.h"
#include "model/integrator.h"
#include "model/observer.h"
#include "model/state.h"
#include "platform/pacing.h"
#include "platform/platform.h"
#include "views/fit.h"
#include "views/views.h"

namespace {

double now = 1000;
double Clock() { return now; }

using strip::PointerEvent;

PointerEvent OnStrip(PointerEvent::Kind kind, std::uint16_t button = 0, int x = 0, int y = 0) {
  PointerEvent e;
  e.kind = kind;
  e.button = button;
  e.onStrip = true;
  e.x = x;
  e.y = y;
  return e;
}

PointerEvent OnScreen(PointerEvent::Kind kind, std::uint16_t button = 0) {
  PointerEvent e;
  e.kind = kind;
  e.button = button;
  e.onScreen = true;
  return e;
}

TEST(StripHost, TakesItsOwnPressesWithTheirReleasesAndLeavesTheProgramItsHeldButtons) {
  using strip::kLeftButton, strip::kRightButton;
  struct Step {
    PointerEvent event;
    std::uint16_t programButtons;  // what the program's mouse holds before the event
    bool taken;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"a click on the strip",
       {{OnStrip(PointerEvent::Press, kLeftButton), 0, true}, {OnStrip(PointerEvent::Release, kLeftButton), 0, true}}},
      {"its release off the strip is the strip's too",
       {{OnStrip(PointerEvent::Press, kRightButton), 0, true},
        {OnScreen(PointerEvent::Release, kRightButton), 0, true}}},
      {"a press on the screen stays the program's over the strip",
       {{OnScreen(PointerEvent::Press, kLeftButton), 0, false},
        {OnStrip(PointerEvent::Move), kLeftButton, false},
        {OnStrip(PointerEvent::Press, kRightButton), kLeftButton, false},
        {OnStrip(PointerEvent::Release, kRightButton), kLeftButton | kRightButton, false},
        {OnStrip(PointerEvent::Release, kLeftButton), kLeftButton, false}}},
      {"moves: the strip's over it, the program's elsewhere",
       {{OnStrip(PointerEvent::Move), 0, true}, {OnScreen(PointerEvent::Move), 0, false}}},
      {"a release the strip did not see pressed",
       {{OnStrip(PointerEvent::Press, kLeftButton), 0, true},
        {OnStrip(PointerEvent::Release, kRightButton), 0, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    strip::Host host;
    host.Open(Clock);
    for (const Step& step : c.steps) EXPECT_EQ(host.TakePointer(step.event, step.programButtons), step.taken);
    host.Close();
  }
}

TEST(StripHost, ReportsTheRowsThatChangedSinceTheyWereTaken) {
  strip::RowBuffer picture(4, 10);
  strip::RowBuffer::Rows rows = picture.TakeChanged(false);
  EXPECT_EQ(rows.first, 0) << "nothing shown yet: every row";
  EXPECT_EQ(rows.last, 9);
  EXPECT_TRUE(picture.TakeChanged(false).Empty());
  picture.Pixels()[3 * 4 + 1] = 7;
  picture.Pixels()[7 * 4] = 2;
  rows = picture.TakeChanged(false);
  EXPECT_EQ(rows.first, 3);
  EXPECT_EQ(rows.last, 7);
  EXPECT_TRUE(picture.TakeChanged(false).Empty());
  EXPECT_EQ(picture.TakeChanged(true).last, 9);
  picture.Forget();
  EXPECT_EQ(picture.TakeChanged(false).first, 0);
}

// The strip shows the orbit's K and scales as the observer was handed them at its start, not
// the program's values edited since (in the menu).
TEST(StripHost, DrawsTheParametersTheObserverWasHanded) {
  instruments::ReferenceCycleFor(2);  // cached: both pictures show the same true cycle
  SetDefaults();
  strip::Host host;
  host.Open(Clock);
  observers::Restart();
  const strip::Plot started{state.K, state.Sx, state.Sy};
  state.K = 5;
  state.Sx = 7;
  host.Draw(false);
  instruments::CycleInstruments meter;
  meter.Restart(state);
  const strip::Speed speed{pacing::Rate(), 0, pacing::Paused()};
  std::vector<std::uint8_t> expected(strip::kWidth * strip::kHeight), edited(expected.size());
  strip::Render(expected.data(), meter, started, {}, speed);
  strip::Render(edited.data(), meter, {state.K, state.Sx, state.Sy}, {}, speed);
  const std::vector<std::uint8_t> drawn(host.Strip().Row(0), host.Strip().Row(0) + expected.size());
  EXPECT_EQ(drawn, expected);
  EXPECT_NE(drawn, edited);
  host.Close();
  SetDefaults();
}

// The host's saved orbit is the record of every step it was handed, through the record's
// first filling and the doubled strides after it.
TEST(StripHost, SavesTheOrbitAsARecordSteppedAtEveryStep) {
  SetDefaults();
  strip::Host host;
  host.Open(Clock);
  instruments::CycleInstruments live;
  instruments::OrbitRecord record;
  observers::Restart();
  live.Restart(state);
  record.Restart(state);
  for (std::size_t i = 0; i < 5 * instruments::OrbitRecord::kCapacity + 123; ++i) {
    IntegrateStep();
    observers::Step();
    live.Step(state);
    record.Step(state, live);
  }
  EXPECT_GE(record.Stride(), 4u);
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* file = open_memstream(&text, &size);
  ASSERT_TRUE(record.WriteCsv(file, false));
  std::fclose(file);
  const std::string expected(text, size);
  std::free(text);
  EXPECT_EQ(host.OrbitCsv(), expected);
  host.Close();
}

// From full speed, the 1/2 control halves the speed the host measured from the steps it saw;
// paused, the speed it ran at before the pause.
TEST(StripHost, HalvesTheMeasuredSpeed) {
  for (const bool paused : {false, true}) {
    SetDefaults();
    strip::Host host;
    host.Open(Clock);
    observers::Restart();
    host.Draw(false);  // the measurement starts
    for (int i = 0; i < 1000; ++i) observers::Step();
    now += 500;
    host.Draw(false);  // 1000 steps in 0.5 s
    if (paused) {
      pacing::TogglePause();
      now += 2000;
      host.Draw(false);  // no step in 2 s
    }
    constexpr int kHalveX = 61 * 8, kSpeedLineY = 4 + 10 * 3;
    EXPECT_TRUE(host.TakePointer(OnStrip(PointerEvent::Press, strip::kLeftButton, kHalveX, kSpeedLineY), 0));
    EXPECT_EQ(pacing::Rate(), 1000) << "paused " << paused;
    if (paused) pacing::TogglePause();
    pacing::SetRate(0);
    host.Close();
  }
}

// Each control a page button names is one of the strip's, under a name of its own.
TEST(StripHost, EveryNamedControlIsOnTheStrip) {
  std::set<strip::Control> onStrip;
  for (int y = 0; y < strip::kHeight; ++y)
    for (int x = 0; x < strip::kWidth; ++x) onStrip.insert(strip::HitTest(x, y));
  std::set<std::string> names;
  std::set<strip::Control> named;
  for (const strip::NamedControl& c : strip::kNamedControls) {
    EXPECT_TRUE(onStrip.count(c.control)) << c.name;
    EXPECT_TRUE(names.insert(c.name).second) << c.name << " twice";
    named.insert(c.control);
  }
  onStrip.erase(strip::Control::None);
  EXPECT_EQ(named, onStrip) << "a control of the strip without a page button";
}

// The strip says that the program waits for a pick while it shows the cursor, and a note for a
// while, each in place of the keys' help.
TEST(StripHost, SaysThePickAndNotesInPlaceOfTheHelp) {
  instruments::ReferenceCycleFor(2);
  SetDefaults();
  strip::Host host;
  host.Open(Clock);
  observers::Restart();
  instruments::CycleInstruments meter;
  meter.Restart(state);
  const strip::Plot plot{state.K, state.Sx, state.Sy};
  auto drawn = [&] {
    host.Draw(false);
    return std::vector<std::uint8_t>(host.Strip().Row(0), host.Strip().Row(0) + strip::kWidth * strip::kHeight);
  };
  auto expected = [&](const strip::Status& status) {
    std::vector<std::uint8_t> pixels(strip::kWidth * strip::kHeight);
    strip::Render(pixels.data(), meter, plot, {}, {pacing::Rate(), 0, pacing::Paused()}, status);
    return pixels;
  };
  const auto help = expected({});
  EXPECT_EQ(drawn(), help);
  host.CursorShown(true);
  const auto picking = expected({true, ""});
  EXPECT_NE(picking, help);
  EXPECT_EQ(drawn(), picking);
  host.CursorShown(false);
  EXPECT_EQ(drawn(), help);
  host.Note("saved /tmp/vdp-1.png");
  EXPECT_EQ(drawn(), expected({false, "saved /tmp/vdp-1.png"}));
  now += 7000;
  EXPECT_EQ(drawn(), expected({false, "saved /tmp/vdp-1.png"}));
  now += 1000;
  EXPECT_EQ(drawn(), help) << "a note goes after 8 s";
  host.Close();
}

// The full control leaves a paced or paused plot for full speed.
TEST(StripHost, FullControlGoesBackToFullSpeed) {
  strip::Host host;
  host.Open(Clock);
  constexpr int kFullX = 74 * 8, kSpeedLineY = 4 + 10 * 3;
  EXPECT_EQ(strip::HitTest(kFullX, kSpeedLineY), strip::Control::Full);
  pacing::SetRate(200);
  pacing::TogglePause();
  EXPECT_TRUE(host.TakePointer(OnStrip(PointerEvent::Press, strip::kLeftButton, kFullX, kSpeedLineY), 0));
  EXPECT_EQ(pacing::Rate(), 0);
  EXPECT_FALSE(pacing::Paused());
  host.Close();
}

// The toggles of the strip's last line show and hide the views, the views asked for on the
// command line are shown from the start, and a shown time series makes a panel.
TEST(StripHost, ViewTogglesShowAndHideTheViews) {
  SetDefaults();
  views::Requested() = views::kField;
  strip::Host host;
  host.Open(Clock);
  EXPECT_EQ(host.Views(), views::kField);
  observers::Restart();
  const struct {
    int x;  // a strip column on the toggle
    views::Set after;
  } clicks[] = {
      {7 * 8, views::kField | views::kCycle},
      {20 * 8, views::kField | views::kCycle | views::kNullclines},
      {28 * 8, views::kCycle | views::kNullclines},
      {36 * 8, views::kCycle | views::kNullclines | views::kTime},
      {43 * 8, views::kCycle | views::kNullclines | views::kTime | views::kOrbit},
      {6 * 8 - 1, views::kCycle | views::kNullclines | views::kTime | views::kOrbit},  // before the first toggle
      {8, views::kCycle | views::kNullclines | views::kTime | views::kOrbit},
  };
  constexpr int kViewsLineY = 4 + 10 * 5 + 4;
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.x);
    EXPECT_TRUE(host.TakePointer(OnStrip(PointerEvent::Press, strip::kLeftButton, c.x, kViewsLineY), 0));
    EXPECT_TRUE(host.TakePointer(OnStrip(PointerEvent::Release, strip::kLeftButton, c.x, kViewsLineY), 0));
    EXPECT_EQ(host.Views(), c.after);
  }
  EXPECT_TRUE(host.LayersShown());
  EXPECT_TRUE(host.PanelShown());
  EXPECT_FALSE(host.DrawPanels(false).Empty());
  EXPECT_TRUE(host.UpdateLayers());
  EXPECT_FALSE(host.UpdateLayers()) << "nothing changed, nothing redrawn";
  // The toggle's pixels follow it.
  host.Draw(false);
  const std::vector<std::uint8_t> on(host.Strip().Row(kViewsLineY), host.Strip().Row(kViewsLineY) + strip::kWidth);
  host.ShowViews(0);
  EXPECT_FALSE(host.LayersShown());
  EXPECT_FALSE(host.PanelShown());
  host.Draw(false);
  const std::vector<std::uint8_t> off(host.Strip().Row(kViewsLineY), host.Strip().Row(kViewsLineY) + strip::kWidth);
  EXPECT_NE(on, off);
  host.Close();
  views::Requested() = 0;
  SetDefaults();
}

// The keys waiting in the program's queue, taken from it.
std::string TakeKeys() {
  std::string keys;
  while (KeyPressed()) keys += static_cast<char>(ReadKey());
  return keys;
}

// Fit and zoom type their scales into the program's key queue as a visit of the menu and say
// so on the strip; with the menu open they type nothing and say why. The further views'
// toggles show their views.
TEST(StripHost, PlotControlsTypeTheScalesThroughTheMenu) {
  SetDefaults();
  state.K = 5;
  const instruments::ReferenceCycle cycle = instruments::ReferenceCycleFor(Real(5));
  double xMax = 0, yMax = 0;
  for (const auto& p : *cycle.points) {
    xMax = std::max(xMax, std::fabs(p.x));
    yMax = std::max(yMax, std::fabs(p.y));
  }
  strip::Host host;
  host.Open(Clock);
  observers::Restart();
  TakeKeys();
  constexpr int kPlaneLineY = 4 + 10 * 6 + 4;
  const auto click = [&](int column) {
    EXPECT_TRUE(host.TakePointer(OnStrip(PointerEvent::Press, strip::kLeftButton, column * 8, kPlaneLineY), 0));
    EXPECT_TRUE(host.TakePointer(OnStrip(PointerEvent::Release, strip::kLeftButton, column * 8, kPlaneLineY), 0));
  };
  const struct {
    int column;
    strip::Control control;
    views::ScaleChange expected;
  } controls[] = {
      {7, strip::Control::Fit, views::Fit(xMax, yMax, "the true cycle")},
      {15, strip::Control::ZoomIn, views::Zoom(state.Sx, state.Sy, 2)},
      {25, strip::Control::ZoomOut, views::Zoom(state.Sx, state.Sy, 0.5)},
  };
  for (const auto& c : controls) {
    SCOPED_TRACE(strip::NameOf(c.control));
    EXPECT_EQ(strip::HitTest(c.column * 8, kPlaneLineY), c.control);
    ASSERT_TRUE(c.expected.ok);
    click(c.column);
    EXPECT_EQ(TakeKeys(), c.expected.keys);
    host.Draw(false);
    std::vector<std::uint8_t> pixels(strip::kWidth * strip::kHeight);
    instruments::CycleInstruments meter;
    meter.Restart(state);
    strip::Render(pixels.data(), meter, {state.K, state.Sx, state.Sy}, {}, {pacing::Rate(), 0, pacing::Paused()},
                  {false, c.expected.note});
    EXPECT_EQ(std::vector<std::uint8_t>(host.Strip().Row(0), host.Strip().Row(0) + pixels.size()), pixels)
        << "the strip says " << c.expected.note;
  }

  // The menu open: its legend in place of the bounds and the help, and no keys typed.
  SetBkColor(2);
  host.Draw(false);
  std::vector<std::uint8_t> legend(strip::kWidth * strip::kHeight), help(legend.size());
  instruments::CycleInstruments meter;
  meter.Restart(state);
  strip::Render(legend.data(), meter, {state.K, state.Sx, state.Sy}, {}, {pacing::Rate(), 0, pacing::Paused()},
                {false, "", true});
  strip::Render(help.data(), meter, {state.K, state.Sx, state.Sy}, {}, {pacing::Rate(), 0, pacing::Paused()}, {});
  EXPECT_NE(legend, help);
  now += 9000;  // the last note has gone
  host.Draw(false);
  EXPECT_EQ(std::vector<std::uint8_t>(host.Strip().Row(0), host.Strip().Row(0) + legend.size()), legend);
  click(7);
  EXPECT_EQ(TakeKeys(), "") << "fit types nothing into an open menu";
  SetBkColor(0);

  for (const auto& [column, view] : {std::pair{41, views::kNumbers}, {51, views::kLienard}, {61, views::kSweep}}) {
    click(column);
    EXPECT_TRUE(host.Views() & view) << column;
  }
  EXPECT_TRUE(host.PanelShown());
  EXPECT_TRUE(host.LayersShown());
  for (const char* name : {"fit", "zoom-in", "zoom-out", "numbers", "lienard", "sweep"})
    EXPECT_STREQ(strip::NameOf(strip::ControlNamed(name)), name);
  host.ShowViews(0);
  host.Close();
  SetDefaults();
}

}  // namespace
