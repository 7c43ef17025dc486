// vdp-script's --true-orbit output: one CSV line per accepted step of the plotted orbit, with
// the true solution from the same start, at the same K, at the step's t beside it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "model/observer.h"
#include "model/true_orbit.h"

namespace instruments {

class TrueOrbitCsv final : public Observer {
 public:
  // Writes the header at once; every later write is checked too. Does not own the file.
  explicit TrueOrbitCsv(std::FILE* file);

  void Restart(const ProgramState& s) override;
  void Step(const ProgramState& s) override;

  // False once any write has failed (the file flushed first).
  bool Flush();
  // One line per orbit whose true solution could not be followed to its end: where it stopped.
  const std::vector<std::string>& Notes() const { return notes_; }

 private:
  std::FILE* file_;
  bool ok_ = true;
  std::uint64_t orbit_ = 0;
  Real t_ = 0;
  std::optional<TrueOrbit> truth_;
  std::vector<std::string> notes_;
};

}  // namespace instruments
