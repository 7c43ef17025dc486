/*
 * Turns each crossing the instruments report into one CSV row as it happens, pairing the measured
 * cycle with the reference cycle for its K. A failed write is remembered rather than raised, and
 * shows only when Flush is called.
 */
#include "instruments/cycles_csv.h"

#include "instruments/reference_cycle.h"

namespace instruments {

namespace {

constexpr const char* kHeader =
    "orbit,K,EpsilonX,EpsilonY,cycle,t,x,period,y_min,y_max,steps,reference_period,reference_amplitude\n";

}  // namespace

CyclesCsv::CyclesCsv(std::FILE* file) : file_(file) {
  ok_ = std::fputs(kHeader, file_) >= 0;
  instruments_.onCrossing = Write;
  // The instruments keep this raw pointer, so the object must stay at one address; the deleted
  // copy operations ensure that.
  instruments_.context = this;
}

void CyclesCsv::Write(const Crossing& c, void* self) {
  auto& csv = *static_cast<CyclesCsv*>(self);
  std::FILE* f = csv.file_;
  // Reals as the trace prints them: 21 significant digits.
  bool ok = std::fprintf(f, "%llu,%.20Le,%.20Le,%.20Le,%llu,%.20Le,%.20Le,", static_cast<unsigned long long>(c.orbit),
                         static_cast<long double>(c.K), static_cast<long double>(c.EpsilonX),
                         static_cast<long double>(c.EpsilonY), static_cast<unsigned long long>(c.cycle),
                         static_cast<long double>(c.t), static_cast<long double>(c.x)) >= 0;
  if (c.complete) {
    ok = ok && std::fprintf(f, "%.20Le,%.20Le,%.20Le,%llu,", static_cast<long double>(c.last.period),
                            static_cast<long double>(c.last.yMin), static_cast<long double>(c.last.yMax),
                            static_cast<unsigned long long>(c.last.steps)) >= 0;
  } else {
    // Four commas leave period, y_min, y_max and steps empty, keeping the row at 13 columns.
    ok = ok && std::fputs(",,,,", f) >= 0;
  }
  // Can block while the cycle is computed, at the first crossing for a K not yet cached.
  const ReferenceCycle reference = ReferenceCycleFor(c.K);
  if (reference.exists) {
    ok = ok && std::fprintf(f, "%.20e,%.20e\n", reference.period, reference.amplitude) >= 0;
  } else {
    ok = ok && std::fputs(",\n", f) >= 0;
  }
  csv.ok_ = csv.ok_ && ok;
}

bool CyclesCsv::Flush() {
  // fflush comes first so that it runs even after an earlier failure.
  ok_ = std::fflush(file_) == 0 && ok_ && !std::ferror(file_);
  return ok_;
}

}  // namespace instruments
