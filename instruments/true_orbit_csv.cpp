/*
 * Turns the plotted orbit's restarts and steps into CSV rows with the true solution beside them.
 * Restart and Step append entries to block_, Hand passes on a full block, and Work solves and
 * writes it. With threads, the solver, the notes and ok belong to the worker until End has joined
 * it, so Flush calls End before reading the result. Flush must come last, since no worker takes
 * blocks after it.
 */
#include "instruments/true_orbit_csv.h"

#include <deque>
#include <optional>

#include "model/true_orbit.h"
#include "model/true_orbit_follower.h"

#if VDP_TRUE_ORBIT_THREADS
#include <condition_variable>
#include <mutex>
#include <thread>
#endif

namespace instruments {

namespace {

constexpr std::size_t kBlock = 4096;                  // steps handed over at once
[[maybe_unused]] constexpr std::size_t kWaiting = 8;  // blocks that may wait for the worker

}  // namespace

// The solving and the writing, on the worker where there is one.
struct TrueOrbitCsv::Work {
  std::FILE* file;
  bool ok = true;
  std::uint64_t orbit = 0;
  std::optional<TrueOrbit> truth;
  std::vector<std::string> notes;

  // Entries before the first restart, or after the solver has stopped, are skipped until the next
  // restart. Orbits are numbered from 1. Once a write fails, ok stays false and no further row is
  // attempted.
  void Write(const std::vector<Entry>& block) {
    for (const Entry& e : block) {
      if (e.restart) {
        ++orbit;
        truth.emplace(static_cast<double>(e.t), static_cast<double>(e.x), static_cast<double>(e.y));
        continue;
      }
      if (!truth) continue;
      double x = 0, y = 0;
      if (!truth->At(static_cast<double>(e.t), x, y)) {
        // The lines of this orbit end at the last point the solver followed.
        notes.push_back("orbit " + std::to_string(orbit) + ": the true orbit stops, " + truth->Why());
        truth.reset();
        continue;
      }
      // The plotted values as the trace prints them; the true ones to the last bit of a double.
      ok = ok && std::fprintf(file, "%llu,%.20Le,%.20Le,%.20Le,%.17g,%.17g\n", static_cast<unsigned long long>(orbit),
                              HostLongDouble(e.t), HostLongDouble(e.x), HostLongDouble(e.y), x, y) >= 0;
    }
  }

#if VDP_TRUE_ORBIT_THREADS
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::vector<Entry>> waiting;
  bool ending = false;
  std::thread thread;

  void Run() {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return ending || !waiting.empty(); });
      // Reached with an empty queue only when ending is set, so blocks queued before End are still
      // written.
      if (waiting.empty()) return;
      std::vector<Entry> block = std::move(waiting.front());
      waiting.pop_front();
      changed.notify_all();
      // Solving and writing run unlocked, so the plotting loop can queue more blocks meanwhile.
      lock.unlock();
      Write(block);
      lock.lock();
    }
  }

  void Hand(std::vector<Entry>&& block) {
    std::unique_lock lock(mutex);
    // With 8 blocks of 4096 entries waiting, 32768 in all, the caller sleeps until the worker
    // takes one.
    changed.wait(lock, [this] { return waiting.size() < kWaiting; });
    waiting.push_back(std::move(block));
    changed.notify_all();
  }

  void End() {
    {
      // Set under the mutex, or the worker could miss the wake-up between testing its condition
      // and going to sleep.
      std::lock_guard lock(mutex);
      ending = true;
    }
    changed.notify_all();
    if (thread.joinable()) thread.join();
  }
#else
  void Hand(std::vector<Entry>&& block) { Write(block); }
  void End() {}
#endif
};

TrueOrbitCsv::TrueOrbitCsv(std::FILE* file) : work_(std::make_unique<Work>()) {
  work_->file = file;
  work_->ok = std::fputs("orbit,t,x,y,true_x,true_y\n", file) >= 0;
  block_.reserve(kBlock);
#if VDP_TRUE_ORBIT_THREADS
  work_->thread = std::thread([w = work_.get()] { w->Run(); });
#endif
}

// Only ends the worker; the last partial block is handed over by Flush.
TrueOrbitCsv::~TrueOrbitCsv() { work_->End(); }

void TrueOrbitCsv::Hand() {
  work_->Hand(std::move(block_));
  // Needed without threads too: there Work::Hand only reads the block, and its entries would be
  // written again.
  block_ = {};
  block_.reserve(kBlock);
}

void TrueOrbitCsv::Restart(const ProgramState& s) {
  t_ = 0;
  block_.push_back({true, s.K, s.X0, s.Y0});
  if (block_.size() == kBlock) Hand();
}

void TrueOrbitCsv::Step(const ProgramState& s) {
  t_ += s.Step;
  block_.push_back({false, t_, s.X, s.Y});
  if (block_.size() == kBlock) Hand();
}

bool TrueOrbitCsv::Flush() {
  if (!block_.empty()) Hand();
  work_->End();
  // fflush stands first so that it runs even after an earlier failure.
  work_->ok = std::fflush(work_->file) == 0 && work_->ok && !std::ferror(work_->file);
  return work_->ok;
}

const std::vector<std::string>& TrueOrbitCsv::Notes() const { return work_->notes; }

}  // namespace instruments
