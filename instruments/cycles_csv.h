// vdp-script's --cycles output: one CSV line per counted crossing of the plotted orbit (see
// cycles.h: the first of an orbit, then one per cycle gone round), with
// the true cycle's values for its K beside it.
#pragma once

#include <cstdio>

#include "instruments/cycles.h"

namespace instruments {

class CyclesCsv {
 public:
  // Writes the header at once; every later write is checked too. Does not own the file.
  explicit CyclesCsv(std::FILE* file);
  CyclesCsv(const CyclesCsv&) = delete;
  CyclesCsv& operator=(const CyclesCsv&) = delete;

  // The observer to attach: the instruments, writing here at each crossing.
  Observer* observer() { return &instruments_; }
  // False once any write has failed (the file flushed first).
  bool Flush();

 private:
  static void Write(const Crossing& crossing, void* self);
  std::FILE* file_;
  bool ok_ = true;
  CycleInstruments instruments_;
};

}  // namespace instruments
