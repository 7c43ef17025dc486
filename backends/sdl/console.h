// The terminal that started vdp: Ctrl+C there, and one key read when there is no window.
#pragma once

#include <cstdint>
#include <optional>

namespace console {

// Makes SIGINT only note a Ctrl-Break for the hooks to pick up; safe to call more than once.
void InstallBreakHandler();
// Whether a SIGINT came since the last call.
bool TakeBreak();

// One key from standard input: from a terminal unbuffered and without echo, otherwise one byte;
// end of input (or an unreadable input) gives Enter. Nothing when a SIGINT came first.
std::optional<std::uint8_t> ReadKey();

}  // namespace console
