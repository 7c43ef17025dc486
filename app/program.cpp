// Start-up, the main loop that interleaves integration, plotting and input, and the exits.
#include "app/program.h"

#include <climits>
#include <string>

#include "app/observer.h"
#include "display/axes.h"
#include "display/panel.h"
#include "interaction/menu.h"
#include "interaction/mouse_pick.h"
#include "interaction/quit.h"
#include "model/integrator.h"
#include "model/state.h"
#include "platform/platform.h"

namespace {

constexpr int kPointColor = 12;

// Text mode report of a failed graphics start, then one key; a failure ends with code 1.
[[noreturn]] void ReportGraphicsFailure(std::int16_t result) {
  WriteText("Graphics ERROR!!! (" + std::to_string(result) + ")");
  WriteLn();
  WriteText(GraphErrorMsg(result));
  WriteLn();
  ReadKey();
  Halt(1);
}

// N: the nearest integer, halves to even, when it fits a signed 32-bit value. The x87 store
// of an integer rounds in the unit's rounding mode, which is to nearest with ties to even
// throughout the program; a value it cannot hold (too large, infinite, NaN) comes out as the
// "integer indefinite" INT64_MIN and is rejected with the rest of the out-of-range values.
// A C++ cast would truncate and switch the rounding mode twice for every point.
inline bool NearestInt32(Real value, std::int32_t& out) {
  const std::int64_t n = NearestInt64(value);
  if (n < INT32_MIN || n > INT32_MAX) return false;
  out = static_cast<std::int32_t>(n);
  return true;
}

[[noreturn]] void MainLoop() {
  for (;;) {
    state.X = state.X0;
    state.Y = state.Y0;
    if (observers::count != 0) observers::Restart();
    for (;;) {
      IntegrateStep();
      if (observers::count != 0) observers::Step();
      PlotPoint(state.X, state.Y);
      if (MouseButtons() != 0) {
        PickStartPoint();
        break;
      }
      if (KeyPressed()) {
        if (ReadKey() == kEsc) QuitWithBeep();
        // The key only opens the menu; one key left waiting when it closes is dropped too.
        EditParameters();
        if (KeyPressed()) ReadKey();
        break;
      }
    }
  }
}

}  // namespace

void PlotPoint(Real x, Real y) {
  // A point whose N(Sx·x) or N(Sy·y) does not fit 32 bits has no pixel. The column and the
  // row are formed in 64 bits, where they cannot overflow.
  std::int32_t nx, ny;
  if (!NearestInt32(state.Sx * x, nx) || !NearestInt32(state.Sy * y, ny)) return;
  const long long column = static_cast<long long>(nx) + kOriginColumn;
  const long long row = kOriginRow - static_cast<long long>(ny);
  if (static_cast<unsigned long long>(column) <= 639 && static_cast<unsigned long long>(row) <= 479) {
    PutPixel(static_cast<int>(column), static_cast<int>(row), kPointColor);
  }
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
