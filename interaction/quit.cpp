// The orderly end of the program.
#include "interaction/quit.h"

#include "model/state.h"
#include "platform/platform.h"

void QuitWithBeep() {
  CloseGraph();
  FreeMem(state.PanelBackup, static_cast<std::uint16_t>(state.PanelBackupSize & 0xFFFF));
  state.PanelBackup = nullptr;
  Sound(160);
  Delay(100);
  NoSound();
  Halt(0);
}
