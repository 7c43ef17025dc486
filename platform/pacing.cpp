#include "platform/pacing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pacing {

bool active = false;

namespace {

constexpr std::int64_t kGather = 1'000'000;   // ns: shorter waits are left to later steps
constexpr std::int64_t kSlack = 100'000'000;  // ns behind the schedule after which it restarts
constexpr double kMaxRate = 1e9;
constexpr double kMinRate = 1;

double rate = 0;
bool paused = false;
std::int64_t base = 0;    // the schedule: step n (from 0) is due at base + n / rate
std::uint64_t count = 0;  // steps counted since base
std::int64_t due = 0;     // when the step counted last may go on
bool fresh = true;        // the schedule starts at the next step

void Update() {
  active = paused || rate > 0;
  fresh = true;
}

}  // namespace

void SetRate(double stepsPerSecond) {
  rate = stepsPerSecond > 0 ? std::clamp(stepsPerSecond, kMinRate, kMaxRate) : 0;
  Update();
}

double Rate() { return rate; }
bool Paused() { return paused; }

void TogglePause() {
  paused = !paused;
  Update();
}

void Halve(double measured) {
  const double from = rate > 0 ? rate : measured;
  if (from > 0) SetRate(std::max(kMinRate, std::round(from / 2)));
}

void Double(double measured) {
  const double from = rate > 0 ? rate : measured;
  if (from > 0) SetRate(from * 2);
}

void Resync(std::int64_t now) {
  base = now;
  count = 0;
  fresh = false;
}

std::int64_t Remaining(std::int64_t now) {
  if (paused) return kGather * 10;
  if (rate <= 0) return 0;
  const std::int64_t wait = due - now;
  return wait >= kGather ? wait : 0;
}

std::int64_t Step(std::int64_t now) {
  if (fresh) Resync(now);
  if (rate > 0) {
    due = base + static_cast<std::int64_t>(static_cast<double>(count) * 1e9 / rate);
    if (now - due > kSlack) {
      Resync(now);
      due = now;
    }
  }
  ++count;
  return Remaining(now);
}

bool ParseRate(const char* text, double& out) {
  // A decimal number only: digits with a fraction or an exponent, no blank, sign, hex or name.
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const char* p = text;
  bool digits = false;
  for (; digit(*p); ++p) digits = true;
  if (*p == '.') {
    for (++p; digit(*p); ++p) digits = true;
  }
  if (!digits) return false;
  if (*p == 'e' || *p == 'E') {
    ++p;
    if (*p == '+' || *p == '-') ++p;
    if (!digit(*p)) return false;
    while (digit(*p)) ++p;
  }
  if (*p) return false;
  const double value = std::strtod(text, nullptr);
  if (!(value >= kMinRate) || !(value <= kMaxRate)) return false;
  out = value;
  return true;
}

}  // namespace pacing
