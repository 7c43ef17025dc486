// The true limit cycle of the Van der Pol oscillator for a given K: its period and its
// amplitude (the x where it crosses y = 0 downward), computed with Boost.Odeint's Rosenbrock
// method (stiff-capable, so K = 100 costs little more than K = 1) to well over 10 significant
// digits. Compiled as C++17: the matrix library under that method predates C++20.
#pragma once

#include <string>

namespace instruments {

constexpr double kReferenceMaxK = 100;

struct ReferenceCycle {
  bool exists = false;  // false for K <= 0 (no attracting cycle) and K > kReferenceMaxK
  double period = 0, amplitude = 0;
  std::string absent;   // why it does not exist
};

// Computes the cycle on the calling thread.
ReferenceCycle ComputeReferenceCycle(double K);

}  // namespace instruments
