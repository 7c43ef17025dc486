// The page's runner of background jobs (model/jobs.h): the page hands each job to a plain Web
// Worker that runs the true solver in a module of its own (vdp-solver.js, solver_worker.cpp),
// by messages alone: no memory is shared, so the page needs no cross-origin isolation. The page
// side is jobs.js (Module.vdpJobs); answers wait there until the program takes them, between
// its steps. Where the browser gives no worker, the runner says why, and the program computes
// on the page's thread.
#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "host/host.h"

namespace {

EM_JS(int, PostJob, (std::uint32_t id, std::int32_t kind, const double* params, int count),
      { return Module.vdpJobs.post(id, kind, HEAPF64.slice(params >> 3, (params >> 3) + count)) ? 1 : 0; });
// The number of the next answer that came in, 0 when none did; its length to count.
EM_JS(std::uint32_t, NextAnswer, (int* count), {
  const next = Module.vdpJobs.answers[0];
  if (!next) return 0;
  HEAP32[count >> 2] = next.answer.length;
  return next.id;
});
// Moves that answer into the program's memory.
EM_JS(void, TakeAnswer, (double* into), { HEAPF64.set(Module.vdpJobs.answers.shift().answer, into >> 3); });
// Why there is no worker, written to into; 0 while there is one.
EM_JS(int, WhyBroken, (char* into, int size), {
  const reason = Module.vdpJobs.broken;
  if (!reason) return 0;
  stringToUTF8(reason, into, size);
  return 1;
});

bool Post(std::uint32_t id, jobs::Kind kind, const double* params, std::size_t count) {
  return PostJob(id, static_cast<std::int32_t>(kind), params, static_cast<int>(count)) != 0;
}

std::uint32_t Take(std::vector<double>& answer) {
  int count = 0;
  const std::uint32_t id = NextAnswer(&count);
  if (id == 0) return 0;
  answer.resize(static_cast<std::size_t>(count));
  TakeAnswer(answer.data());
  return id;
}

const char* Broken() {
  static char reason[128];
  return WhyBroken(reason, sizeof reason) ? reason : nullptr;
}

const jobs::Runner runner{Post, Take, Broken};

// Offered from the start: the true cycle of the first orbit is asked for as it starts.
const bool offered = (jobs::Offer(&runner), true);

}  // namespace
