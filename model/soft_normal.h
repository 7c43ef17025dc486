// SoftNormal: the software Real's common cases alone (model/soft_real.h), for a computation
// that is then checked once.
#pragma once

#include <cstdint>
#include <type_traits>

#include "model/soft_real.h"

// SoftNormal: SoftReal's common cases alone, for a computation that is then checked once. Each
// value carries a flag, set while the value and every value it came from are normal results
// of those cases (normal operands, a normal result); a result whose flag is set has SoftReal's
// bits, from the same lines. No other case is handled: where the flag is clear the value
// means nothing, and the computation is to be made again on SoftReal. Without the checks on
// operands and the calls to the general code on the way, the common case runs as straight
// code.
class SoftNormal {
 public:
  constexpr SoftNormal(SoftReal v) : m_(v.m_), se_(v.se_), ok_(SoftReal::Normal(v.se_ & 0x7FFFu, v.m_)) {}
  // Integers (the step's constant 1), through SoftReal's exact conversion.
  template <typename Int, std::enable_if_t<std::is_same_v<Int, int>, int> = 0>
  constexpr SoftNormal(Int n) : SoftNormal(SoftReal(n)) {}

  // Whether this value is SoftReal's result; then Value() is it.
  bool Ok() const { return ok_ != 0; }
  SoftReal Value() const { return SoftReal::Make(se_, m_); }

  [[gnu::always_inline]] friend SoftNormal operator+(SoftNormal a, SoftNormal b) { return Sum(a, b, 0); }
  [[gnu::always_inline]] friend SoftNormal operator-(SoftNormal a, SoftNormal b) { return Sum(a, b, 0x8000); }
  [[gnu::always_inline]] friend SoftNormal operator*(SoftNormal a, SoftNormal b) { return Product(a, b); }

  // By a power of two, an exponent change that keeps the result normal; by 6, SoftReal's
  // quotient by a small integer. Only an int takes these, as in SoftReal.
  template <typename Int, std::enable_if_t<std::is_same_v<Int, int>, int> = 0>
  [[gnu::always_inline]] friend SoftNormal operator*(Int n, SoftNormal a) {
    if (n > 0 && (n & (n - 1)) == 0) return Scaled(a, __builtin_ctz(static_cast<unsigned>(n)));
    return Failed{}();
  }
  template <typename Int, std::enable_if_t<std::is_same_v<Int, int>, int> = 0>
  [[gnu::always_inline]] friend SoftNormal operator/(SoftNormal a, Int n) {
    if (n > 0 && (n & (n - 1)) == 0) return Scaled(a, -__builtin_ctz(static_cast<unsigned>(n)));
    return Quotient(a, n);
  }

 private:
  // A common case's result, carrying its operands' flag; the others carry a clear one.
  struct Made {
    unsigned ok;
    SoftNormal operator()(unsigned se, std::uint64_t m) const { return {m, se, ok}; }
  };
  struct Failed {
    SoftNormal operator()() const { return {0, 0, 0}; }
  };
  [[gnu::always_inline]] static SoftNormal Sum(SoftNormal a, SoftNormal b, unsigned negateB) {
    return SoftReal::AddCommon(a.m_, a.se_, b.m_, b.se_ ^ negateB, Made{a.ok_ & b.ok_}, Failed{});
  }
  [[gnu::always_inline]] static SoftNormal Product(SoftNormal a, SoftNormal b) {
    return SoftReal::MulCommon(a.m_, a.se_, b.m_, b.se_, Made{a.ok_ & b.ok_}, Failed{});
  }
  [[gnu::always_inline]] static SoftNormal Scaled(SoftNormal a, int k) {
    return SoftReal::ScaleCommon(a.m_, a.se_, k, Made{a.ok_}, Failed{});
  }
  [[gnu::always_inline]] static SoftNormal Quotient(SoftNormal a, int n) {
    return SoftReal::DivBySmallCommon(a.m_, a.se_, n, Made{a.ok_ & (n > 0) & (n < 0x10000)}, Failed{});
  }
  constexpr SoftNormal(std::uint64_t m, unsigned se, unsigned ok) : m_(m), se_(se), ok_(ok) {}

  std::uint64_t m_;
  unsigned se_;  // SoftReal's sign-and-exponent word
  unsigned ok_;  // 1 or 0
};
