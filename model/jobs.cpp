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
