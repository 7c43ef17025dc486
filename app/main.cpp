// vdp: the Van der Pol phase plane explorer in its window. Runs the program and ends the
// process with the program's exit code.
#include "app/program.h"
#include "platform/backend.h"
#include "platform/platform.h"

int main() {
  platform::ResetServices();
  try {
    RunProgram();
  } catch (const ProgramExit& exit) {
    return exit.code;
  }
  return 0;
}
