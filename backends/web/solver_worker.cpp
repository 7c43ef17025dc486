// The page's background worker's module: the true solvers alone (of the cycle and of the
// orbit, whose state stays here from one job to the next), no program, no screen. Its script
// (solver-worker.js) writes a job's parameters where vdp_job_params says, runs it with vdp_job
// and reads the answer at vdp_job_answer. The same solver source as every other build,
// compiled with the same options: the answers are the doubles the native build computes.
#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "host/host.h"

namespace {

std::vector<double> params, answer;

}  // namespace

// Room for count parameters of the next job.
extern "C" EMSCRIPTEN_KEEPALIVE double* vdp_job_params(int count) {
  params.assign(static_cast<std::size_t>(count > 0 ? count : 0), 0.0);
  return params.data();
}

// Runs the job of this kind on the parameters written; returns the length of its answer.
extern "C" EMSCRIPTEN_KEEPALIVE int vdp_job(std::int32_t kind) {
  answer = jobs::Run(kind, params.data(), params.size());
  return static_cast<int>(answer.size());
}

// The answer of the last job.
extern "C" EMSCRIPTEN_KEEPALIVE const double* vdp_job_answer() { return answer.data(); }
