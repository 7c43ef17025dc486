#include "instruments/true_orbit_csv.h"

namespace instruments {

TrueOrbitCsv::TrueOrbitCsv(std::FILE* file) : file_(file) {
  ok_ = std::fputs("orbit,t,x,y,true_x,true_y\n", file_) >= 0;
}

void TrueOrbitCsv::Restart(const ProgramState& s) {
  ++orbit_;
  t_ = 0;
  truth_.emplace(static_cast<double>(s.K), static_cast<double>(s.X0), static_cast<double>(s.Y0));
}

void TrueOrbitCsv::Step(const ProgramState& s) {
  if (!truth_) return;
  t_ += s.Step;
  double x = 0, y = 0;
  if (!truth_->At(static_cast<double>(t_), x, y)) {
    // The lines of this orbit end at the last point the solver followed.
    notes_.push_back("orbit " + std::to_string(orbit_) + ": the true orbit stops, " + truth_->Why());
    truth_.reset();
    return;
  }
  // The plotted values as the trace prints them; the true ones to the last bit of a double.
  ok_ = ok_ && std::fprintf(file_, "%llu,%.20Le,%.20Le,%.20Le,%.17g,%.17g\n", static_cast<unsigned long long>(orbit_),
                            HostLongDouble(t_), HostLongDouble(s.X), HostLongDouble(s.Y), x, y) >= 0;
}

bool TrueOrbitCsv::Flush() {
  ok_ = std::fflush(file_) == 0 && ok_ && !std::ferror(file_);
  return ok_;
}

}  // namespace instruments
