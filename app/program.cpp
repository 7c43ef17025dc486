// Start-up, the main loop that interleaves integration, plotting and input, and the exits.
#include "app/program.h"

#include <string>

#include "display/axes.h"
#include "display/panel.h"
#include "display/screen_map.h"
#include "interaction/menu.h"
#include "interaction/mouse_pick.h"
#include "interaction/quit.h"
#include "model/integrator.h"
#include "model/observer.h"
#include "model/state.h"
#include "platform/platform.h"

namespace {

// Text mode report of a failed graphics start, then one key; a failure ends with code 1.
[[noreturn]] void ReportGraphicsFailure(std::int16_t result) {
  WriteText("Graphics ERROR!!! (" + std::to_string(result) + ")");
  WriteLn();
  WriteText(GraphErrorMsg(result));
  WriteLn();
  ReadKey();
  Halt(1);
}

// The scales change only between trajectories (in the menu). Where both are doubles (120 and
// 45 at the start, any whole number typed), the main loop's plot multiplies by them as
// doubles, with the same roundings: on the x87 two 80-bit loads fewer a point, on the software
// Real nearly always a single double product (model/real.h).
struct Scales {
  double x, y;
  bool doubles;
};

Scales ScalesNow() {
  const double x = static_cast<double>(HostLongDouble(state.Sx)), y = static_cast<double>(HostLongDouble(state.Sy));
  return {x, y, BitsOf(Real(x)) == BitsOf(state.Sx) && BitsOf(Real(y)) == BitsOf(state.Sy)};
}

inline void Plot(const Scales& scales, Real x, Real y) {
  if (!scales.doubles) return PlotPoint(x, y);
  int column, row;
  if (PixelOf(NearestInt64OfProduct(x, scales.x), NearestInt64OfProduct(y, scales.y), column, row))
    PutPixel(column, row, kPointColor);
}

// One point of the trajectory: the step, the observers, the plot, then the mouse and the keys.
// True when the trajectory ends (a start point picked, or the menu closed). A function that
// returns after every point, since wasm engines optimise a function only for its next call:
// the main loop itself never returns, so the hot path must not run inside it.
bool NextPoint(const Scales& scales) {
  IntegrateStep();
  if (observers::count != 0) observers::Step();
  Plot(scales, state.X, state.Y);
  if (MouseButtons() != 0) {
    PickStartPoint();
    return true;
  }
  if (KeyPressed()) {
    if (ReadKey() == kEsc) QuitWithBeep();
    // The key only opens the menu; one key left waiting when it closes is dropped too.
    EditParameters();
    if (KeyPressed()) ReadKey();
    return true;
  }
  return false;
}

#if defined(__wasm__)
// Called through a pointer the optimiser cannot see through: the wasm optimiser inlines a
// function with one caller, which would put the hot path back into the loop.
bool (*volatile nextPoint)(const Scales&) = NextPoint;
#else
constexpr auto nextPoint = NextPoint;
#endif

[[noreturn]] void MainLoop() {
  for (;;) {
    state.X = state.X0;
    state.Y = state.Y0;
    if (observers::count != 0) observers::Restart();
    const Scales scales = ScalesNow();
    while (!nextPoint(scales)) {
    }
  }
}

}  // namespace

void PlotPoint(Real x, Real y) {
  int column, row;
  if (PixelOf(NearestInt64(state.Sx * x), NearestInt64(state.Sy * y), column, row)) PutPixel(column, row, kPointColor);
}

void RunProgram() {
  // A run that a runner ends from outside (the script ran out) still releases the backup.
  struct BackupGuard {
    ~BackupGuard() {
      if (state.PanelBackup) FreeMem(state.PanelBackup, static_cast<std::uint16_t>(state.PanelBackupSize & 0xFFFF));
      state.PanelBackup = nullptr;
    }
  } guard;
  state.PanelBackup = nullptr;
  try {
    std::int16_t driver = 0;
    std::int16_t mode = 0;
    InitGraph(driver, mode, "");
    const auto result = static_cast<std::int16_t>(GraphResult());
    if (result != grOk) ReportGraphicsFailure(result);
    SetDefaults();
    state.PanelBackupSize =
        static_cast<std::int32_t>(ImageSize(PanelRect.left, PanelRect.top, PanelRect.right, PanelRect.bottom) & 0xFFFF);
    if (MemAvail() < state.PanelBackupSize) {
      // Said on the text screen and ended with code 1: a silent success would hide it.
      CloseGraph();
      WriteText("Not enough memory: the plot needs " + std::to_string(state.PanelBackupSize) +
                " bytes to save the screen under the panel");
      WriteLn();
      Halt(1);
    }
    state.PanelBackup = GetMem(static_cast<std::uint16_t>(state.PanelBackupSize & 0xFFFF));
    DrawAxes();
    MouseReset();
    MainLoop();
  } catch (const QuitRequest&) {
    QuitWithBeep();
  }
}
