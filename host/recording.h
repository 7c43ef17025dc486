// What vdp-script's composed picture needs during a run: the strip host with the views asked
// for, attached from construction to destruction, so that the picture is the one a window
// shows after the same script.
#pragma once

#include <cstdio>

#include "host/strip_host.h"
#include "views/views.h"

namespace views {

class Recording {
 public:
  explicit Recording(Set shown);
  ~Recording();
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;

  // The picture of the state as the run left it, the true cycle waited for, as a PNG.
  bool WritePng(std::FILE* file);

 private:
  strip::Host host_;
};

}  // namespace views
