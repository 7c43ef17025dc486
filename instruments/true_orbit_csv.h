// vdp-script's --true-orbit output: one CSV line per accepted step of the plotted orbit, with
// the true solution from the same start, at the same K, at the step's t beside it. The loop
// only copies each step into a block; where there are threads one worker of its own solves
// and writes the blocks, a few of them at most waiting (the loop waits when they are full).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "model/observer.h"

namespace instruments {

class TrueOrbitCsv final : public Observer {
 public:
  // Writes the header at once; every later write is checked too. Does not own the file.
  explicit TrueOrbitCsv(std::FILE* file);
  ~TrueOrbitCsv();
  TrueOrbitCsv(const TrueOrbitCsv&) = delete;
  TrueOrbitCsv& operator=(const TrueOrbitCsv&) = delete;

  void Restart(const ProgramState& s) override;
  void Step(const ProgramState& s) override;

  // Writes what is left and flushes the file; false once any write has failed.
  bool Flush();
  // One line per orbit whose true solution could not be followed to its end: where it stopped
  // (complete after Flush).
  const std::vector<std::string>& Notes() const;

  struct Entry {
    bool restart;
    Real t, x, y;  // a restart: K, X0, Y0
  };

 private:
  void Hand();
  struct Work;
  std::unique_ptr<Work> work_;
  std::vector<Entry> block_;
  Real t_ = 0;
};

}  // namespace instruments
