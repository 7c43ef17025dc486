#include "host/recording.h"

namespace views {

namespace {

// A script has no clock: the strip's speed is never measured.
double NoClock() { return 0; }

}  // namespace

Recording::Recording(Set shown) {
  host_.Open(NoClock);
  host_.ShowViews(shown);
}

Recording::~Recording() { host_.Close(); }

bool Recording::WritePng(std::FILE* file) { return host_.WritePicturePng(file, true); }

}  // namespace views
