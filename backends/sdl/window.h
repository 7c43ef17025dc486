// What the window backend offers beyond the hooks, for its benchmark: a run that ends by
// itself after a number of polls. Not used by vdp itself.
#pragma once

#include <chrono>
#include <cstdint>

namespace sdlwindow {

// Thrown by the poll hooks once the limit is reached; it passes through the program's entry.
struct PollLimitReached {};

// Mouse and key polls after which the poll hooks throw PollLimitReached; 0 (the default) never.
// Counted in blocks of 64 polls, so a limit that is a multiple of 64 is met exactly.
void EndAfterPolls(std::uint64_t polls);

// When the window last opened: the start of the program's run in it.
std::chrono::steady_clock::time_point OpenedAt();

}  // namespace sdlwindow
