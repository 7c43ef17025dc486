// The true cycle's period and amplitude against K: the values over a grid of K, each computed
// on its own (a plain function any thread or worker can run), a pool that computes the panel's
// grid in the background (on every core, or as jobs of a backend's runner), the two asymptotic
// laws of the period, the panel, and the lists of K vdp-script takes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "views/draw.h"

namespace views {

struct SweepPoint {
  double K = 0;
  bool exists = false;  // false where there is no true cycle (K <= 0, K > 100)
  double period = 0, amplitude = 0;
};

// One K: the true cycle as the strip's `true cycle` computes it. Needs nothing but K.
SweepPoint ComputeSweepPoint(double K);

// The period for small K, 2π(1 + K²/16 − 5K⁴/3072), and for large K,
// (3 − 2 ln 2)K + 3a·K^(−1/3) − (2/3)(ln K)/K with a the first zero of Ai(−z).
constexpr double kAiryZero = 2.338107410459767;
double SmallKPeriod(double K);
double LargeKPeriod(double K);

// n values from from to to, evenly spaced in log K, both ends included (n = 1: from alone).
std::vector<double> LogGrid(double from, double to, int n);
// A list of K: comma-separated values, or FROM:TO:N for LogGrid(FROM, TO, N). False, with a
// message naming the offending part, for a non-number, a K <= 0, FROM > TO or N < 1.
bool ParseSweepList(std::string_view text, std::vector<double>& ks, std::string& message);
// Every K of the list, in its order, computed on every core (on the caller's thread where
// there are no threads).
std::vector<SweepPoint> ComputeSweep(const std::vector<double>& ks);
// The CSV: the header K,period,amplitude and one line per point, the values with 21
// significant digits as the cycles file writes the true cycle's (empty where there is none).
bool WriteSweepCsv(std::FILE* file, const std::vector<SweepPoint>& points);

// The panel's grid of K: 0.01 to 100, kSweepPerDecade values per decade.
constexpr double kSweepFrom = 0.01, kSweepTo = 100;
constexpr int kSweepPerDecade = 10;
std::vector<double> PanelGrid();

// The panel's computation: one task per K of PanelGrid, started once and shared by every
// panel. With threads, one worker per core takes the next K until none is left. Without, the
// K's are handed as jobs (model/jobs.h) to the backend's runner, a few at a time, so that the
// caller's thread computes none; where no runner can take them (none was offered, or it broke),
// the caller computes one K per call of Advance.
class SweepPool {
 public:
  static SweepPool& Shared();
  // A pool of its own over these K's; threads false computes them as where there are no
  // threads. One that started threads is never to be destroyed (they outlive the program).
  explicit SweepPool(std::vector<double> grid, bool threads);
  ~SweepPool();
  SweepPool(const SweepPool&) = delete;
  SweepPool& operator=(const SweepPool&) = delete;

  // Starts the computation if it has not started, and takes in what the jobs answered (Poll);
  // true where it runs in the background, on threads or as jobs.
  bool Start();
  // Without threads: takes in the answers that came in and hands over the next K's while a
  // runner can take jobs; the K's of jobs the runner lost when it broke are computed here
  // later, by Advance. Costs the caller no computation.
  void Poll();
  // Computes the next K here that is neither computed nor handed over; false when none is left.
  bool Advance();
  // Until every K is computed: with threads, waits for them; without, computes here what is
  // left, the K's handed over and not answered yet included (their answers are then dropped).
  void Finish();
  // The points computed so far, in the order of K, and how many there are to compute.
  std::vector<SweepPoint> Done() const;
  std::size_t Total() const { return grid_.size(); }
  // K's handed over as jobs so far, and answered.
  std::size_t Posted() const;
  std::size_t Answered() const;

  // Jobs handed over at a time: enough that the runner is never idle between an answer and
  // the next Poll, few enough that a true cycle asked for meanwhile waits behind at most these.
  static constexpr std::size_t kInFlight = 2;

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::vector<double> grid_;
  bool threads_;
};

// What the panel marks beside the laws: the K in force, and the plotted orbit's last period
// (measured at the tolerances in force) where it has gone round.
struct SweepNow {
  double K = 0;
  bool measured = false;
  double period = 0;
};

// The panel on the canvas: T(K) on a logarithmic axis of both K and T, A(K) below it, the
// laws where they hold, the K in force and the plotted period, and how much is computed.
void DrawSweep(const Canvas& canvas, const std::vector<SweepPoint>& done, std::size_t total, const SweepNow& now);

}  // namespace views
