// A random sweep of SoftReal against the x87: PAIRS operand pairs (default 10^9) through
// +, -, *, /, the compares and the integer store, compared bit for bit. Operands cover the
// whole exponent range, with extra weight on close exponents (cancellation, ties), subnormals,
// short significands (exact halves), and the special encodings. Prints the count per
// operation and the first mismatches; exits 1 on any mismatch. "pairs" of the one-operand checks
// count operands.
//
//   soft-real-sweep [PAIRS] [THREADS] [SEED]
#include <atomic>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "model/real_bits.h"
#include "model/soft_real.h"

namespace {

using Bits = RealBits;

// Compares the encodings, not the values: two NaNs match only with the same payload, and +0
// differs from -0.
bool Same(Bits a, SoftReal b) { return a.signExponent == b.SignExponent() && a.significand == b.Significand(); }

// xoshiro256**: fast, and reproducible from the seed.
struct Random {
  std::uint64_t s[4];
  explicit Random(std::uint64_t seed) {
    // Spreads the seed over the four words. The mixing is one-to-one and its four inputs differ,
    // so at most one word is zero; an all-zero state would yield zeros forever.
    for (auto& w : s) {
      seed += 0x9E3779B97F4A7C15;
      std::uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
      w = z ^ (z >> 31);
    }
  }
  static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::uint64_t Next() {
    const std::uint64_t result = Rotl(s[1] * 5, 7) * 9;
    const std::uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 45);
    return result;
  }
};

// The low three bits of one draw pick the shape: one in eight for each special shape, otherwise
// random bits. Bit 63, the explicit integer bit of the x87 format, is set in every case.
std::uint64_t Significand(Random& r) {
  const std::uint64_t raw = r.Next();
  switch (raw & 7) {
    case 0:
      return (std::uint64_t{1} << 63) | ((r.Next() >> 40) << 40);  // short: exact halves
    case 1:
      return (std::uint64_t{1} << 63) | (r.Next() & 0xFF);  // near a power of two
    case 2:
      return ~(r.Next() & 0xFF);  // just below the next
    default:
      return r.Next() | (std::uint64_t{1} << 63);
  }
}

// One draw supplies the sign (bit 0), the class (bits 1 to 4) and, from higher bits, the exponent.
// Classes 0 to 3 come up once in 16 each; near, when given, attracts half of the remaining draws.
Bits Operand(Random& r, const Bits* near) {
  const std::uint64_t pick = r.Next();
  const std::uint16_t sign = (pick & 1) ? 0x8000 : 0;
  int e;
  switch ((pick >> 1) & 15) {
    case 0:
      e = 0;
      break;  // subnormal
    case 1:
      e = static_cast<int>((pick >> 8) % 80) + 1;
      break;  // low edge
    case 2:
      e = 0x7FFE - static_cast<int>((pick >> 8) % 80);
      break;   // high edge
    case 3: {  // special
      // In order: zero, infinity, two quiet NaNs, a signalling NaN, then encodings with an
      // inconsistent integer bit: an unnormal, a pseudo-infinity and a pseudo-denormal.
      static const Bits specials[] = {{0, 0},
                                      {0x7FFF, 0x8000000000000000},
                                      {0x7FFF, 0xC000000000000000},
                                      {0x7FFF, 0xC000000000000001},
                                      {0x7FFF, 0x8000000000000001},
                                      {0x3FFF, 0x4000000000000000},
                                      {0x7FFF, 0},
                                      {0, 0x8000000000000001}};
      Bits b = specials[(pick >> 8) % 8];
      b.signExponent |= sign;
      // The shift drops the integer bit, so infinities and the pseudo-infinity are left alone. The
      // xor stays in the low 16 bits and cannot change the quiet bit.
      if ((b.signExponent & 0x7FFF) == 0x7FFF && (b.significand << 1) != 0)
        b.significand ^= (r.Next() & 0xFFFF);  // payloads
      return b;
    }
    default:
      if (near && ((pick >> 5) & 1)) {
        // The offset runs from -70 to 69, past the 64 bits of a significand, so the smaller
        // operand may also lie wholly below the larger one's last bit. The clamps matter when near
        // is itself at an edge or special.
        e = (near->signExponent & 0x7FFF) + static_cast<int>((pick >> 8) % 140) - 70;  // close: cancellation
        if (e < 0) e = 0;
        if (e > 0x7FFE) e = 0x7FFE;
      } else {
        e = static_cast<int>((pick >> 8) % 0x7FFF);  // anywhere in the range
      }
  }
  std::uint64_t m = Significand(r);
  // Exponent 0 either shifts the significand down by 0 to 63, where 63 leaves 1, the smallest
  // subnormal, or just clears the integer bit. A shift of 0 keeps that bit and gives a
  // pseudo-denormal.
  if (e == 0) m = (pick >> 20) & 1 ? m >> ((pick >> 24) % 64) : m & ~(std::uint64_t{1} << 63);
  return {static_cast<std::uint16_t>(sign | e), m};
}

constexpr int kChecks = 8;
const char* const kNames[kChecks] = {"+", "-", "*", "/", "compares", "integer store", "fabs/neg", "by 2, 4, 6, 7, 16"};

std::atomic<std::uint64_t> mismatches[kChecks];
std::mutex printLock;
std::atomic<int> printed{0};

// Called from all workers. Every mismatch is counted, but only the first 20 over all checks and
// threads are printed.
void Report(int check, Bits a, Bits b, const char* detail) {
  ++mismatches[check];
  if (printed.fetch_add(1) >= 20) return;
  std::lock_guard<std::mutex> lock(printLock);
  std::printf("mismatch %s: %04X:%016" PRIX64 " %04X:%016" PRIX64 " %s\n", kNames[check], a.signExponent, a.significand,
              b.signExponent, b.significand, detail);
}

void Sweep(std::uint64_t pairs, std::uint64_t seed) {
  Random r(seed);
  for (std::uint64_t i = 0; i < pairs; ++i) {
    const Bits a = Operand(r, nullptr);
    const Bits b = Operand(r, &a);
    const long double x = X87FromBits(a), y = X87FromBits(b);
    const SoftReal p(a.signExponent, a.significand, 0), q(b.signExponent, b.significand, 0);
    char detail[80];
    // Formats the detail only on a mismatch, which keeps the common path cheap.
    const auto check = [&](int c, long double native, SoftReal soft) {
      const Bits n = BitsOfX87(native);
      if (!Same(n, soft)) {
        std::snprintf(detail, sizeof detail, "x87 %04X:%016" PRIX64 " soft %04X:%016" PRIX64, n.signExponent,
                      n.significand, soft.SignExponent(), soft.Significand());
        Report(c, a, b, detail);
      }
    };
    check(0, x + y, p + q);
    check(1, x - y, p - q);
    check(2, x * y, p * q);
    check(3, x / y, p / q);
    // One bit per compare: x < y gives 0x26, equality 0x15, and a NaN on either side 0x20, since
    // only != holds.
    const unsigned native = (x == y) | (x < y) << 1 | (x <= y) << 2 | (x > y) << 3 | (x >= y) << 4 | (x != y) << 5;
    const unsigned soft = (p == q) | (p < q) << 1 | (p <= q) << 2 | (p > q) << 3 | (p >= q) << 4 | (p != q) << 5;
    if (native != soft) {
      std::snprintf(detail, sizeof detail, "x87 %02X soft %02X", native, soft);
      Report(4, a, b, detail);
    }
    long long n;
    // fistpll pops x off the x87 stack, hence the st clobber. NaNs and values out of range store
    // the most negative integer, and the soft conversion is held to that too.
    asm("fistpll %0" : "=m"(n) : "t"(x) : "st");
    if (n != NearestInt64(p)) {
      std::snprintf(detail, sizeof detail, "x87 %lld soft %" PRId64, n, NearestInt64(p));
      Report(5, a, b, detail);
    }
    if (i % 8 == 0) {
      check(6, __builtin_fabsl(x), fabs(p));
      check(6, -x, -p);
      // The integer factors of the step take their own paths (exponent changes, a reciprocal).
      check(7, x / 6, p / 6);
      check(7, x / 7, p / 7);
      check(7, x * 2, p * 2);
      check(7, x / 2, p / 2);
      check(7, 4 * x, 4 * p);
      check(7, 16 * x, 16 * p);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t pairs = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000'000;
  const unsigned threads = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 4;
  const std::uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
  if (pairs == 0 || threads == 0) {
    std::fprintf(stderr, "usage: soft-real-sweep [PAIRS] [THREADS] [SEED]\n");
    return 2;
  }
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    // The first pairs % threads workers take one pair more: 10 pairs on 4 threads split into 3, 3,
    // 2 and 2.
    const std::uint64_t share = pairs / threads + (t < pairs % threads);
    // Each worker gets its own stream: seed 1 gives 1000, 1001 and so on. Repeating a run
    // therefore takes the same thread count as well as the same seed.
    workers.emplace_back(Sweep, share, seed * 1000 + t);
  }
  // The totals below are final only once every worker has ended.
  for (auto& w : workers) w.join();
  std::uint64_t total = 0;
  for (int c = 0; c < kChecks; ++c) {
    std::printf("%-14s %" PRIu64 " pairs, %" PRIu64 " mismatches\n", kNames[c],
                c == 6   ? (pairs + 7) / 8 * 2
                : c == 7 ? (pairs + 7) / 8 * 6
                         : pairs,
                mismatches[c].load());
    total += mismatches[c];
  }
  return total == 0 ? 0 : 1;
}
