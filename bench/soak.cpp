// Soak runs of the real program on the scripted backend: a long plot, and many menu
// open/close cycles. Reports the peak resident size before and after each, and the heap
// allocations the long plot made beyond those of a short one (none belong to the loop).
//
//   vdp-soak [PASSES] [MENU_CYCLES]      defaults: 100000000 and 100000
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "app/program.h"
#include "backends/script/script.h"

namespace {

std::size_t allocations = 0;

long PeakResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string name;
  while (status >> name) {
    long kib = 0;
    if (name == "VmHWM:" && status >> kib) return kib;
    status.ignore(1 << 20, '\n');
  }
  return -1;
}

std::vector<script::Line> Script(const std::string& text) {
  std::vector<script::Line> lines;
  script::ParseError error;
  if (!script::Parse(text, lines, error)) {
    std::fprintf(stderr, "vdp-soak: script line %llu: %s\n", static_cast<unsigned long long>(error.line),
                 error.message.c_str());
    std::exit(2);
  }
  return lines;
}

// Heap allocations made by one whole run of the program on the script.
std::size_t AllocationsOfRun(const std::vector<script::Line>& lines) {
  const std::size_t before = allocations;
  script::Run(lines, {}, RunProgram, nullptr);
  return allocations - before;
}

}  // namespace

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

int main(int argc, char** argv) {
  const unsigned long long passes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000000ULL;
  const unsigned long long cycles = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 100000ULL;

  const auto shortPlot = Script("run 1000\n");
  const auto longPlot = Script("run " + std::to_string(passes - 1) + "\n");
  AllocationsOfRun(shortPlot);  // warm up: the first run sets up what every run shares
  const long peakBefore = PeakResidentKiB();
  const std::size_t shortAllocations = AllocationsOfRun(shortPlot);
  const std::size_t longAllocations = AllocationsOfRun(longPlot);
  const long peakAfterPlot = PeakResidentKiB();
  std::printf("plot: %llu main-loop passes\n", passes);
  std::printf("  heap allocations: %zu in a run of 1000 passes, %zu in the run of %llu passes\n", shortAllocations,
              longAllocations, passes);
  std::printf("  peak resident size: %ld KiB before, %ld KiB after\n", peakBefore, peakAfterPlot);

  // Each cycle: a key opens the menu, Esc closes it and the trajectory restarts.
  std::string menu;
  for (unsigned long long i = 0; i < cycles; ++i) menu += "type m\nkey Esc\nrun 1\n";
  const auto menuScript = Script(menu);
  const std::size_t tenth = menuScript.size() / 10 / 3 * 3;
  const std::vector<script::Line> warmMenu(menuScript.begin(), menuScript.begin() + static_cast<long>(tenth));
  script::Run(warmMenu, {}, RunProgram, nullptr);
  const long peakBeforeMenu = PeakResidentKiB();
  script::Run(menuScript, {}, RunProgram, nullptr);
  const long peakAfterMenu = PeakResidentKiB();
  std::printf("menu: %llu open/close cycles\n", cycles);
  std::printf("  peak resident size: %ld KiB after %llu cycles, %ld KiB after %llu\n", peakBeforeMenu, cycles / 10,
              peakAfterMenu, cycles);
  return longAllocations == shortAllocations ? 0 : 1;
}
