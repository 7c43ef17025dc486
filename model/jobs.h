// Computations of the true solver that can run away from the program's thread: a job is a kind
// and its parameters, its answer a row of doubles, so that any place that has the solver (a Web
// Worker of the page with a module of its own) can take one and hand back plain numbers. Where
// the program has no threads of its own, a backend offers a Runner that does; jobs are posted
// to it with a ticket, and their answers are taken by ticket, whoever posted them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/reference_solver.h"
#include "model/true_orbit_follower.h"

namespace jobs {

enum class Kind : std::int32_t {
  // The true limit cycle. Parameters: K. Answer: its period, its amplitude, then x and y of each
  // of its points in order; no numbers where the computation failed.
  kTrueCycle = 1,
  // One K of the sweep of K: the true cycle's period and amplitude alone. Parameters: K.
  // Answer: the period and the amplitude; no numbers where there is no cycle.
  kSweepPoint = 2,
  // The true orbit from a start point (model/true_orbit_follower.h), followed from one job to
  // the next in the runner's memory: each job takes it on to a later t. Parameters: the orbit's
  // number (a new number starts the orbit afresh), K, x0, y0, a pixel's size in x and y, and
  // the wanted t. Answer: OrbitProgress's numbers (OrbitProgressOf reads them back); without
  // threads a job makes a bounded number of solver steps, and may stop short of the t.
  kTrueOrbit = 3,
};

// The answer to a job, computed on the calling thread: what a runner does with one. A kind it
// does not know, or the wrong number of parameters, gives no numbers.
std::vector<double> Run(std::int32_t kind, const double* params, std::size_t count);

// The true cycle's answer, and the cycle again from it (K with a cycle: 0 < K <= kReferenceMaxK).
std::vector<double> TrueCycleAnswer(const instruments::ReferenceCycle& cycle);
instruments::ReferenceCycle TrueCycleOf(const std::vector<double>& answer);

// How far a job of the true orbit took it: whether it reached the wanted t and the true point
// there, how far the solution got, whether it is at rest or lost and why, and the points of the
// curve given out since the orbit's job before.
struct OrbitProgress {
  bool known = false;
  double trueX = 0, trueY = 0, reached = 0;
  bool atRest = false, lost = false;
  std::string why;
  std::vector<instruments::OrbitSample> curve;
};
// As numbers: known, trueX, trueY, reached, atRest, lost, the length of why, its characters,
// then t, x and y of each point of the curve. False for numbers that are no such answer.
std::vector<double> OrbitProgressAnswer(const OrbitProgress& progress);
bool OrbitProgressOf(const std::vector<double>& answer, OrbitProgress& progress);

// What a backend offers to run jobs elsewhere.
struct Runner {
  // Hands the job over as number id; false when the runner cannot take jobs.
  bool (*post)(std::uint32_t id, Kind kind, const double* params, std::size_t count);
  // Moves the next answer that came in into answer and returns its job's number; 0 when none did.
  std::uint32_t (*take)(std::vector<double>& answer);
  // Why the runner cannot run jobs (any more), or nullptr while it can. The jobs it had and had
  // not answered then are lost.
  const char* (*broken)();
};

// The runner from now on (nullptr: none). Tickets of the one before are never answered.
void Offer(const Runner* runner);
// Whether there is a runner that can run jobs now.
bool Available();
// Why the runner offered cannot run jobs, or nullptr when it can or none was offered.
const char* Broken();

// Posts a job; its ticket, or 0 when it could not be posted (no runner, or a broken one).
std::uint32_t Post(Kind kind, const std::vector<double>& params);
// The answer of the job with this ticket, once it came; it is handed out once.
std::optional<std::vector<double>> Take(std::uint32_t ticket);

}  // namespace jobs
