// What happens when the X server goes away under the window.
#pragma once

namespace x11 {

// From now on a broken connection to the X server ends the process at once, with a message
// on standard error and exit code 1.
void EndWhenTheDisplayIsLost();

}  // namespace x11
