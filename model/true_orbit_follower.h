// The true orbit beside the plotted one while it is drawn: a TrueOrbit from the plotted orbit's
// start, advanced up to the t the plotted orbit has reached, with the points of its curve for
// a view to draw and the true point at that t.
//
// Where there are threads the work is done by one background thread, woken by Want; the
// caller's loop only hands over a time and reads the results. Without threads (the browser
// build) the caller runs it in chunks with Run, a bounded number of solver steps at a time,
// where it can spare the time. Either way the values and the curve are the same: the solver's
// steps do not depend on when the times are asked for, and the curve's points are those of
// each step's dense output, given out once the wanted t has passed them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace instruments {

// Whether the work has a thread of its own; a build may set it to 0 to run it in chunks.
#ifndef VDP_TRUE_ORBIT_THREADS
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define VDP_TRUE_ORBIT_THREADS 0
#else
#define VDP_TRUE_ORBIT_THREADS 1
#endif
#endif

struct OrbitSample {
  double t, x, y;
};

class TrueOrbitFollower {
 public:
  TrueOrbitFollower();
  ~TrueOrbitFollower();
  TrueOrbitFollower(const TrueOrbitFollower&) = delete;
  TrueOrbitFollower& operator=(const TrueOrbitFollower&) = delete;

  // A new plotted orbit from (x0, y0) at K. unitX and unitY are a pixel's size in x and y:
  // consecutive points of the curve are about a pixel apart.
  void Restart(double K, double x0, double y0, double unitX, double unitY);
  // The plotted orbit is at (x, y) at t: the true point at t is wanted. t only grows within an
  // orbit; a smaller t is ignored.
  void Want(double t, double x, double y);
  // Without threads: makes at most steps steps of the solver towards the wanted t (with a
  // thread: nothing). True when the wanted t is reached or the solution is lost.
  bool Run(int steps);
  // Until the wanted t is reached or the solution is lost (without threads: Run to the end).
  void Wait();

  struct Status {
    std::uint64_t orbit = 0;  // restarts so far
    bool known = false;       // a wanted t has been reached: t and the points below hold
    double t = 0, x = 0, y = 0, trueX = 0, trueY = 0;
    double reached = 0;  // how far the solution has got towards the wanted t
    double wanted = 0;
    bool atRest = false, lost = false;
    std::string why;  // when lost
  };
  Status Latest() const;

  // Appends the points of the curve given out since the last call; returns the orbit they
  // belong to (a different one from the last call's: start the curve afresh). At most
  // kMostPending wait between two calls; further ones are dropped (the curve shows a gap).
  static constexpr std::size_t kMostPending = 1 << 20;
  std::uint64_t TakeCurve(std::vector<OrbitSample>& out);

 private:
  struct Shared;
  std::unique_ptr<Shared> shared_;
};

}  // namespace instruments
