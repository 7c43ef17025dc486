#include "model/jobs.h"

#include <map>
#include <memory>
#include <utility>

namespace jobs {

namespace {

// What ComputeReferenceCycle says when its integration does not come back to the section.
constexpr const char* kFailed = "the computation failed";

const Runner* runner = nullptr;
std::uint32_t lastTicket = 0;

// Answers that came in and were not taken yet, by ticket; made at first use, since a backend
// may offer its runner while the program's statics are initialized.
std::map<std::uint32_t, std::vector<double>>& Arrived() {
  static std::map<std::uint32_t, std::vector<double>> arrived;
  return arrived;
}

// A worker's job on the true orbit makes at most this many solver steps (no threads there).
[[maybe_unused]] constexpr int kOrbitJobSteps = 2000;

// The true orbit the runner follows: its number and its follower.
struct Followed {
  double number = 0;
  std::unique_ptr<instruments::TrueOrbitFollower> follower;
};

std::vector<double> FollowOrbit(const double* p) {
  static Followed followed;
  if (!followed.follower || followed.number != p[0]) {
    followed.number = p[0];
    followed.follower = std::make_unique<instruments::TrueOrbitFollower>();
    followed.follower->Restart(p[1], p[2], p[3], p[4], p[5]);
  }
  instruments::TrueOrbitFollower& follower = *followed.follower;
  follower.Want(p[6], 0, 0);
  // Where there are no threads (the worker) a job makes a bounded number of steps, so that its
  // answer comes soon and stays small however far the wanted t is; the next job goes on.
#if VDP_TRUE_ORBIT_THREADS
  follower.Wait();
#else
  follower.Run(kOrbitJobSteps);
#endif
  const instruments::TrueOrbitFollower::Status status = follower.Latest();
  OrbitProgress progress;
  progress.known = status.known && status.t == p[6];
  progress.trueX = status.trueX;
  progress.trueY = status.trueY;
  progress.reached = status.reached;
  progress.atRest = status.atRest;
  progress.lost = status.lost;
  progress.why = status.why;
  follower.TakeCurve(progress.curve);
  return OrbitProgressAnswer(progress);
}

constexpr std::size_t kOrbitHead = 7;

}  // namespace

std::vector<double> Run(std::int32_t kind, const double* params, std::size_t count) {
  switch (static_cast<Kind>(kind)) {
    case Kind::kTrueCycle:
      if (count != 1) return {};
      return TrueCycleAnswer(instruments::ComputeReferenceCycle(params[0]));
    case Kind::kSweepPoint: {
      if (count != 1) return {};
      const instruments::ReferenceCycle cycle = instruments::ComputeReferenceCycle(params[0]);
      if (!cycle.exists) return {};
      return {cycle.period, cycle.amplitude};
    }
    case Kind::kTrueOrbit:
      if (count != 7) return {};
      return FollowOrbit(params);
  }
  return {};
}

std::vector<double> TrueCycleAnswer(const instruments::ReferenceCycle& cycle) {
  if (!cycle.exists) return {};
  std::vector<double> answer{cycle.period, cycle.amplitude};
  if (cycle.points) {
    answer.reserve(2 + 2 * cycle.points->size());
    for (const instruments::CyclePoint& p : *cycle.points) {
      answer.push_back(p.x);
      answer.push_back(p.y);
    }
  }
  return answer;
}

instruments::ReferenceCycle TrueCycleOf(const std::vector<double>& answer) {
  instruments::ReferenceCycle cycle;
  if (answer.size() < 2 || answer.size() % 2 != 0) {
    cycle.absent = kFailed;
    return cycle;
  }
  cycle.exists = true;
  cycle.period = answer[0];
  cycle.amplitude = answer[1];
  auto points = std::make_shared<std::vector<instruments::CyclePoint>>();
  points->reserve(answer.size() / 2 - 1);
  for (std::size_t i = 2; i < answer.size(); i += 2) points->push_back({answer[i], answer[i + 1]});
  cycle.points = std::move(points);
  return cycle;
}

std::vector<double> OrbitProgressAnswer(const OrbitProgress& p) {
  std::vector<double> answer{p.known ? 1.0 : 0.0,
                             p.trueX,
                             p.trueY,
                             p.reached,
                             p.atRest ? 1.0 : 0.0,
                             p.lost ? 1.0 : 0.0,
                             static_cast<double>(p.why.size())};
  answer.reserve(kOrbitHead + p.why.size() + 3 * p.curve.size());
  for (const char c : p.why) answer.push_back(static_cast<unsigned char>(c));
  for (const instruments::OrbitSample& s : p.curve) answer.insert(answer.end(), {s.t, s.x, s.y});
  return answer;
}

bool OrbitProgressOf(const std::vector<double>& answer, OrbitProgress& p) {
  if (answer.size() < kOrbitHead) return false;
  const double whyLength = answer[6];
  if (!(whyLength >= 0 && whyLength <= static_cast<double>(answer.size() - kOrbitHead))) return false;
  const std::size_t curveAt = kOrbitHead + static_cast<std::size_t>(whyLength);
  if ((answer.size() - curveAt) % 3 != 0) return false;
  p = {};
  p.known = answer[0] != 0;
  p.trueX = answer[1];
  p.trueY = answer[2];
  p.reached = answer[3];
  p.atRest = answer[4] != 0;
  p.lost = answer[5] != 0;
  for (std::size_t i = kOrbitHead; i < curveAt; ++i) p.why.push_back(static_cast<char>(answer[i]));
  p.curve.reserve((answer.size() - curveAt) / 3);
  for (std::size_t i = curveAt; i < answer.size(); i += 3) p.curve.push_back({answer[i], answer[i + 1], answer[i + 2]});
  return true;
}

void Offer(const Runner* offered) {
  runner = offered;
  Arrived().clear();
}

bool Available() { return runner && !runner->broken(); }

const char* Broken() { return runner ? runner->broken() : nullptr; }

std::uint32_t Post(Kind kind, const std::vector<double>& params) {
  if (!Available()) return 0;
  if (++lastTicket == 0) ++lastTicket;  // 0 is no ticket
  return runner->post(lastTicket, kind, params.data(), params.size()) ? lastTicket : 0;
}

std::optional<std::vector<double>> Take(std::uint32_t ticket) {
  auto& arrived = Arrived();
  if (runner) {
    std::vector<double> answer;
    while (const std::uint32_t id = runner->take(answer)) arrived[id] = std::move(answer);
  }
  const auto found = arrived.find(ticket);
  if (found == arrived.end()) return std::nullopt;
  std::vector<double> answer = std::move(found->second);
  arrived.erase(found);
  return answer;
}

}  // namespace jobs
