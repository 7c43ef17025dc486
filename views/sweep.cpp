/*
 * Computes the true cycle's period and amplitude over a range of K, writes them as CSV and draws
 * them against two approximate laws. ComputeSweep does a given list in one blocking call.
 * SweepPool fills a fixed grid in the background, by threads or by posted jobs, while Done hands
 * the drawing whatever is there. In both, an atomic counter gives out grid indices, so no two
 * takers get the same one from it. Without threads, Start or Poll has to be called again and again
 * to collect answers and post more jobs.
 */
#include "views/sweep.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "model/jobs.h"
#include "model/reference_solver.h"
#include "views/views.h"

namespace views {

namespace {
// Where threads can be started: not in the browser build without them, where the caller
// computes each K in turn.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreads = false;
#else
constexpr bool kThreads = true;
#endif
}  // namespace

// Runs the solver in the calling thread. Where exists is false, the drawing and the CSV leave
// period and amplitude unread.
SweepPoint ComputeSweepPoint(double K) {
  const instruments::ReferenceCycle cycle = instruments::ComputeReferenceCycle(K);
  return {K, cycle.exists, cycle.period, cycle.amplitude};
}

// A series in K squared about the harmonic period 2 pi. At K = 1 the bracket is 1 + 0.0625 -
// 0.0016, which gives about 6.666.
double SmallKPeriod(double K) {
  const double k2 = K * K;
  return 2 * M_PI * (1 + k2 / 16 - 5 * k2 * k2 / 3072);
}

// For K above 0 only. The first term, about 1.614 K, dominates for large K (161.4 at K = 100); the
// others shrink as K grows.
double LargeKPeriod(double K) {
  return (3 - 2 * std::log(2.0)) * K + 3 * kAiryZero * std::cbrt(1 / K) - 2.0 / 3.0 * std::log(K) / K;
}

// Both ends have to be above 0 for the logarithms. 1 to 10 with n = 3 gives 1, 3.162 and 10; the
// ends are copied, not computed, so rounding cannot move them. With n = 1 only from is returned.
std::vector<double> LogGrid(double from, double to, int n) {
  std::vector<double> ks;
  if (n < 1) return ks;
  if (n == 1) return {from};
  // In powers of ten, so that a grid over whole decades meets them exactly (10^1 is 10).
  const double a = std::log10(from), b = std::log10(to);
  for (int i = 0; i < n; ++i) ks.push_back(i == 0 ? from : i == n - 1 ? to : std::pow(10.0, a + (b - a) * i / (n - 1)));
  return ks;
}

namespace {

// A finite decimal number, the whole text (no blanks around it).
bool Number(std::string_view text, double& value) {
  // strtod would skip leading blanks by itself, so they are refused here; trailing ones fail the
  // check of end below.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return false;
  // strtod needs a terminating zero, which a string_view does not promise.
  const std::string copy(text);
  char* end = nullptr;
  errno = 0;
  value = std::strtod(copy.c_str(), &end);
  // errno catches values out of double's range, such as 1e999, and isfinite the words inf and nan,
  // which strtod accepts.
  return end == copy.c_str() + copy.size() && errno == 0 && std::isfinite(value);
}

// One K of the list, or why it is none.
bool ParseK(std::string_view text, double& K, std::string& message) {
  if (!Number(text, K)) {
    message = "'" + std::string(text) + "' is not a number";
    return false;
  }
  if (!(K > 0)) {
    message = "K " + std::string(text) + " is not above 0";
    return false;
  }
  return true;
}

}  // namespace

// Takes either FROM:TO:N or a comma-separated list; a colon anywhere selects the first. The result
// is gathered in out, so ks keeps its old contents on failure, when message says why.
bool ParseSweepList(std::string_view text, std::vector<double>& ks, std::string& message) {
  std::vector<double> out;
  if (const std::size_t colon = text.find(':'); colon != std::string_view::npos) {
    const std::size_t second = text.find(':', colon + 1);
    if (second == std::string_view::npos || text.find(':', second + 1) != std::string_view::npos) {
      message = "'" + std::string(text) + "' is not FROM:TO:N";
      return false;
    }
    const std::string_view fromText = text.substr(0, colon), toText = text.substr(colon + 1, second - colon - 1),
                           nText = text.substr(second + 1);
    double from = 0, to = 0;
    if (!ParseK(fromText, from, message) || !ParseK(toText, to, message)) return false;
    if (from > to) {
      message = "FROM " + std::string(fromText) + " is greater than TO " + std::string(toText);
      return false;
    }
    int n = 0;
    // from_chars takes no blanks or plus sign and reports overflow; last has to reach the end, so
    // 5x is refused. A minus sign does parse, and the check below 1 answers it.
    const auto [last, error] = std::from_chars(nText.data(), nText.data() + nText.size(), n);
    if (nText.empty() || error != std::errc() || last != nText.data() + nText.size()) {
      message = "N '" + std::string(nText) + "' is not a whole number";
      return false;
    }
    if (n < 1) {
      message = "N " + std::string(nText) + " is below 1";
      return false;
    }
    out = LogGrid(from, to, n);
  } else {
    for (std::size_t start = 0;;) {
      const std::size_t comma = text.find(',', start);
      const std::string_view item = text.substr(start, comma == std::string_view::npos ? comma : comma - start);
      double K = 0;
      // An empty item is not a number, so an empty text, a doubled comma and a trailing comma all
      // fail.
      if (!ParseK(item, K, message)) return false;
      out.push_back(K);
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
  }
  ks = std::move(out);
  return true;
}

// Blocks until all points are computed and returns them in the order of ks. Each index is claimed
// once, so the threads write to separate elements and need no lock; the joins come before the
// vector is read.
std::vector<SweepPoint> ComputeSweep(const std::vector<double>& ks) {
  std::vector<SweepPoint> points(ks.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < ks.size();) points[i] = ComputeSweepPoint(ks[i]);
  };
  std::vector<std::thread> workers;
  if (kThreads) {
    const unsigned count = std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), ks.size());
    try {
      // Counts from 1 because the caller's thread works too. An empty list gives a count of 0: no
      // thread starts, and work returns at once.
      for (unsigned w = 1; w < count; ++w) workers.emplace_back(work);
    } catch (const std::system_error&) {
      // Fewer workers: the caller's thread takes what they leave.
    }
  }
  work();
  for (std::thread& w : workers) w.join();
  return points;
}

// A K without a cycle keeps its row with two empty fields. Twenty decimals are more than a double
// needs to be read back exactly. After a failed write nothing more is written and the result is
// false.
bool WriteSweepCsv(std::FILE* file, const std::vector<SweepPoint>& points) {
  bool ok = std::fputs("K,period,amplitude\n", file) >= 0;
  for (const SweepPoint& p : points) {
    if (p.exists) {
      ok = ok && std::fprintf(file, "%.20e,%.20e,%.20e\n", p.K, p.period, p.amplitude) >= 0;
    } else {
      ok = ok && std::fprintf(file, "%.20e,,\n", p.K) >= 0;
    }
  }
  return ok;
}

std::vector<double> PanelGrid() {
  // Rounded because the logarithm of the ratio may miss a whole number slightly. The + 1 counts
  // the closing end: 4 decades of n steps have 4n + 1 points.
  const int decades = static_cast<int>(std::lround(std::log10(kSweepTo / kSweepFrom)));
  return LogGrid(kSweepFrom, kSweepTo, decades * kSweepPerDecade + 1);
}

// A result stays empty until its K is computed, and its place is the K's index in the grid. The
// lock covers results and started; next is atomic, so indices are claimed without it.
struct SweepPool::State {
  mutable std::mutex lock;
  std::vector<std::optional<SweepPoint>> results;
  std::atomic<std::size_t> next{0};
  bool started = false;
  // Without threads: the jobs handed over and not answered, and the K's (indices into the
  // grid) whose jobs the runner lost, to compute here.
  struct Job {
    std::uint32_t ticket;
    std::size_t index;
  };
  std::vector<Job> inFlight;
  std::vector<std::size_t> lost;
  std::size_t posted = 0, answered = 0;
};

SweepPool::SweepPool(std::vector<double> grid, bool threads)
    : state_(std::make_unique<State>()), grid_(std::move(grid)), threads_(threads && kThreads) {
  state_->results.resize(grid_.size());
}

SweepPool::~SweepPool() = default;

// Never destroyed: the workers may still run when the program exits, which does not wait for
// them.
SweepPool& SweepPool::Shared() {
  static SweepPool* pool = new SweepPool(PanelGrid(), true);
  return *pool;
}

// True means the work goes on without the caller; false means that the caller has to call Advance
// itself. Once threads run, further calls change nothing; without them, each call polls.
bool SweepPool::Start() {
  {
    std::lock_guard<std::mutex> hold(state_->lock);
    if (state_->started) return true;
    if (threads_) {
      state_->started = true;
      const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
      try {
        for (unsigned w = 0; w < workers; ++w) {
          // The threads are detached and use this, so a pool that starts them has to outlive them.
          std::thread([this] {
            while (Advance()) {
            }
          }).detach();
        }
      } catch (const std::system_error&) {
        // The workers already made go on; none at all leaves the caller's Advance.
        state_->started = false;
      }
      if (state_->started) return true;
    }
  }
  // The lock is released by now: Poll takes it again, and a std::mutex cannot be taken twice by
  // one thread.
  Poll();
  return jobs::Available();
}

// Collects the answers first, which frees places, then posts new jobs until kInFlight are out or
// the grid is used up. It does not compute a point itself.
void SweepPool::Poll() {
  State& s = *state_;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.started) return;  // threads compute them
  }
  // The answers that came in; a K computed here meanwhile keeps its value (the same doubles).
  for (auto job = s.inFlight.begin(); job != s.inFlight.end();) {
    if (auto answer = jobs::Take(job->ticket)) {
      SweepPoint point{grid_[job->index]};
      // Two values are period and amplitude; an answer of another size leaves the point marked as
      // having no cycle.
      if (answer->size() == 2) {
        point.exists = true;
        point.period = (*answer)[0];
        point.amplitude = (*answer)[1];
      }
      std::lock_guard<std::mutex> hold(s.lock);
      if (!s.results[job->index]) s.results[job->index] = point;
      ++s.answered;
      job = s.inFlight.erase(job);
    } else {
      ++job;
    }
  }
  if (!jobs::Available()) {
    // Broken: what it had is lost, and is computed here.
    for (const State::Job& job : s.inFlight) s.lost.push_back(job.index);
    s.inFlight.clear();
    return;
  }
  while (s.inFlight.size() < kInFlight) {
    const std::size_t i = s.next.fetch_add(1);
    if (i >= grid_.size()) return;
    if (const std::uint32_t ticket = jobs::Post(jobs::Kind::kSweepPoint, {grid_[i]})) {
      s.inFlight.push_back({ticket, i});
      ++s.posted;
    } else {
      // The index has already been drawn from next and will not come up again, so it is noted for
      // Advance to compute.
      s.lost.push_back(i);
      return;
    }
  }
}

// Computes one point in the calling thread, lost ones first. False means that no index is left to
// claim, not that all results are in: other threads or jobs may still be busy with theirs.
bool SweepPool::Advance() {
  std::size_t i = 0;
  // Lost K's are only ever noted where no threads run: read here alone.
  if (!state_->lost.empty()) {
    i = state_->lost.back();
    state_->lost.pop_back();
  } else {
    i = state_->next.fetch_add(1);
    if (i >= grid_.size()) return false;
  }
  // Computed before the lock is taken, so Done never waits for a solver run.
  const SweepPoint point = ComputeSweepPoint(grid_[i]);
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->results[i] = point;
  return true;
}

// Blocks until the grid is complete. Once no index is left to claim, the closing loop waits for
// points that the threads are still computing.
void SweepPool::Finish() {
  Start();
  while (Advance()) {
  }
  // Jobs still out are computed here rather than waited for; an answer already stored is kept.
  for (const State::Job& job : state_->inFlight) {
    const SweepPoint point = ComputeSweepPoint(grid_[job.index]);
    std::lock_guard<std::mutex> hold(state_->lock);
    if (!state_->results[job.index]) state_->results[job.index] = point;
  }
  while (Done().size() < Total()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// A copy in grid order with the missing points left out, so an index into it is not an index into
// the grid until all are in.
std::vector<SweepPoint> SweepPool::Done() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  std::vector<SweepPoint> done;
  for (const auto& r : state_->results) {
    if (r) done.push_back(*r);
  }
  return done;
}

std::size_t SweepPool::Posted() const { return state_->posted; }
std::size_t SweepPool::Answered() const { return state_->answered; }

namespace {

std::string Format(const char* format, double value) {
  char text[48];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

// Draws periods on a logarithmic scale above and amplitudes on a linear one below, over a shared
// logarithmic K axis. On a canvas 640 wide K = 1 falls on column 336, halfway from 40 to 632; T =
// 10 falls on row 79. The drawing order matters: later marks cover earlier lines.
void DrawSweep(const Canvas& canvas, const std::vector<SweepPoint>& done, std::size_t total, const SweepNow& now) {
  canvas.Fill(kPanelBack);
  const int left = 40, right = canvas.width - 8;
  const int tTop = 14, tBottom = 94, aTop = 100, aBottom = 130, axisRow = 134;
  const double logKFrom = std::log10(kSweepFrom), logKTo = std::log10(kSweepTo);
  const double logTFrom = std::log10(5.0), logTTo = std::log10(200.0);
  const double aFrom = 1.99, aTo = 2.03;
  const auto column = [&](double K) {
    return std::llround(left + (std::log10(K) - logKFrom) / (logKTo - logKFrom) * (right - left));
  };
  const auto tRow = [&](double T) {
    return std::llround(tBottom - (std::log10(T) - logTFrom) / (logTTo - logTFrom) * (tBottom - tTop));
  };
  const auto aRow = [&](double A) { return std::llround(aBottom - (A - aFrom) / (aTo - aFrom) * (aBottom - aTop)); };

  // The title, the laws' names in their colours.
  const std::string title = canvas.width >= 400 ? "true cycle's T(K) (+) and A(K); laws: " : "T(K), A(K); ";
  canvas.Text(0, 1, title, kPanelText);
  canvas.Text(8 * static_cast<int>(title.size()), 1, "small K", kLawSmall);
  canvas.Text(8 * static_cast<int>(title.size() + 8), 1, "large K", kLawLarge);
  // The axes: the decades of K, T at 10 and 100, A at 2.
  canvas.Line(left - 1, tTop, left - 1, aBottom, kPanelAxis);
  canvas.Line(left - 1, axisRow, right, axisRow, kPanelAxis);
  // Repeated multiplication by 10 gathers rounding errors; the slack in the bound keeps the last
  // decade's tick.
  for (double K = kSweepFrom; K <= kSweepTo * 1.0001; K *= 10) {
    const long long c = column(K);
    canvas.Line(c, axisRow, c, axisRow + 2, kPanelAxis);
    const std::string label = Format("%g", K);
    canvas.Text(static_cast<int>(std::clamp<long long>(c - 4 * static_cast<long long>(label.size()), 0,
                                                       canvas.width - 8 * static_cast<long long>(label.size()))),
                axisRow + 5, label, kPanelText);
  }
  for (const double T : {10.0, 100.0}) {
    canvas.Line(left - 3, tRow(T), right, tRow(T), kPanelAxis);
    canvas.Text(0, static_cast<int>(tRow(T)) - 4, Format("T%g", T), kPanelText);
  }
  canvas.Line(left - 3, aRow(2), right, aRow(2), kPanelAxis);
  canvas.Text(0, static_cast<int>(aRow(2)) - 4, "A 2", kPanelText);

  // The laws where they are close: the small-K one up to K = 2, the large-K one from K = 2.
  const auto law = [&](double (*period)(double), double from, double to, std::uint8_t color) {
    long long lastC = 0, lastR = 0;
    bool first = true;
    for (long long c = column(from); c <= column(to); ++c) {
      // The inverse of column, so the law is evaluated once for each pixel column: 336 on a canvas
      // 640 wide gives K = 1 again.
      const double K = std::pow(10.0, logKFrom + (c - left) * (logKTo - logKFrom) / (right - left));
      const long long r = tRow(period(K));
      // A segment is drawn only with both ends inside the period's rows, which keeps the laws out
      // of the title and the amplitudes.
      if (!first && r >= tTop && r <= tBottom && lastR >= tTop && lastR <= tBottom)
        canvas.Line(lastC, lastR, c, r, color);
      lastC = c;
      lastR = r;
      first = false;
    }
  };
  law(SmallKPeriod, kSweepFrom, 2, kLawSmall);
  law(LargeKPeriod, 2, kSweepTo, kLawLarge);

  // The computed periods as marks over the laws, so that the laws show between them; the
  // amplitudes joined.
  for (std::size_t i = 0; i < done.size(); ++i) {
    if (!done[i].exists) continue;
    const long long c = column(done[i].K);
    // Joins neighbours in done, so while points are missing the line spans the gap; a K without a
    // cycle breaks it.
    if (i > 0 && done[i - 1].exists)
      canvas.Line(column(done[i - 1].K), aRow(done[i - 1].amplitude), c, aRow(done[i].amplitude), kCycleLine);
    for (int d = -2; d <= 2; ++d) {
      canvas.Put(c + d, tRow(done[i].period), kCycleLine);
      canvas.Put(c, tRow(done[i].period) + d, kCycleLine);
    }
  }

  // The K in force, dotted, and the plotted orbit's period as a cross; or why there is none.
  std::string note;
  // Tested first because column takes the logarithm of K; written this way it catches NaN too.
  if (!(now.K > 0)) {
    note = "K " + Format("%g", now.K) + ": no cycle for K <= 0";
  } else if (now.K < kSweepFrom || now.K > kSweepTo) {
    note = "K " + Format("%g", now.K) + " is outside 0.01..100";
  } else {
    const long long c = column(now.K);
    for (int r = tTop; r <= aBottom; r += 2) canvas.Put(c, r, kPanelNow);
    // tRow takes a logarithm as well, so a period of 0 gets no cross.
    if (now.measured && now.period > 0) {
      const long long r = tRow(now.period);
      for (int d = -3; d <= 3; ++d) {
        canvas.Put(c + d, r + d, kPanelOrbit);
        canvas.Put(c + d, r - d, kPanelOrbit);
      }
    }
    note = "K " + Format("%g", now.K) + (now.measured ? ", plotted T " + Format("%.5g", now.period) : "");
  }
  if (done.size() < total) note += "  computing " + std::to_string(done.size()) + "/" + std::to_string(total);
  canvas.Text(0, canvas.height - 9, note, kPanelText);
}

}  // namespace views
