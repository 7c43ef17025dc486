/*
 * Keeps a thinned history of one orbit in memory and writes it out as CSV on request. Restart has
 * to come first: it stores the start point, which thinning preserves and from which WriteCsv
 * follows the true solution. Values stay as bits until WriteCsv decodes them.
 */
#include "instruments/orbit_record.h"

#include "model/true_orbit.h"

namespace instruments {

namespace {

Real Value(RealBits bits) { return RealFromBits(bits.signExponent, bits.significand); }

}  // namespace

void OrbitRecord::Restart(const ProgramState& s) {
  points_.clear();
  K_ = s.K;
  stride_ = 1;
  skipped_ = 0;
  points_.push_back({{BitsOf(Real(0)), BitsOf(Real(0)), 0}, BitsOf(s.X), BitsOf(s.Y)});
}

void OrbitRecord::Keep(const ProgramState& s, const CycleInstruments& live) {
  if (points_.size() == kCapacity) {
    // Every second point goes (the start stays): the stride doubles. The count of kept steps
    // was odd, so this one falls on the new stride too and stays.
    std::size_t kept = 1;
    // At the first fill, indices 0..65535 hold steps 0..65535; the even ones move down to
    // 0..32767, and step 65536 then lands at index 32768, on stride 2.
    for (std::size_t i = 2; i < points_.size(); i += 2) points_[kept++] = points_[i];
    points_.resize(kept);
    stride_ *= 2;
  }
  points_.push_back({live.ClockNow(), BitsOf(s.X), BitsOf(s.Y)});
}

bool OrbitRecord::WriteCsv(std::FILE* file, bool withTrue) const {
  bool ok = std::fputs(withTrue ? "t,x,y,true_x,true_y\n" : "t,x,y\n", file) >= 0;
  if (points_.empty()) return ok && std::fflush(file) == 0;
  TrueOrbit truth(static_cast<double>(K_), static_cast<double>(Value(points_[0].x)),
                  static_cast<double>(Value(points_[0].y)));
  bool following = true;
  for (const Point& p : points_) {
    const Real t = CycleInstruments::TimeOf(p.t);
    ok = ok && std::fprintf(file, "%.20Le,%.20Le,%.20Le", HostLongDouble(t), HostLongDouble(Value(p.x)),
                            HostLongDouble(Value(p.y))) >= 0;
    if (withTrue) {
      double x = 0, y = 0;
      // Once At fails it is not called again: the remaining rows get two empty fields, so the
      // column count holds.
      following = following && truth.At(static_cast<double>(t), x, y);
      ok = ok && (following ? std::fprintf(file, ",%.17g,%.17g", x, y) : std::fputs(",,", file)) >= 0;
    }
    ok = ok && std::fputc('\n', file) != EOF;
    if (!ok) break;
  }
  // Buffered output may fail only when flushed, so success is decided here.
  return ok && std::fflush(file) == 0 && !std::ferror(file);
}

}  // namespace instruments
