// Print Screen in the window: the picture saved under a name of its own in the current directory.
#pragma once

#include <cstdio>
#include <string>

namespace screenshot {

// Saves a picture as vdp-YYYYMMDD-HHMMSS.png in the current directory, with -1, -2, ... before
// the extension when a file of that name exists; write puts the PNG into the open file and says
// whether it succeeded. A failure is said on standard error and leaves no file. Returns a line
// for the strip: where the picture went, or that it was not saved.
std::string Save(bool (*write)(std::FILE* file));
// The same for another kind of file: vdp-KIND-YYYYMMDD-HHMMSS.EXTENSION (the orbit's CSV).
std::string Save(bool (*write)(std::FILE* file), const char* kind, const char* extension);

}  // namespace screenshot
