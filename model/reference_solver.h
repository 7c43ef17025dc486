// The true limit cycle of the Van der Pol oscillator for a given K: its period, its amplitude
// (the x where it crosses y = 0 downward) and its points, computed with Boost.Odeint's
// Rosenbrock method (stiff-capable, so K = 100 costs little more than K = 1) to well over 10
// significant digits. Only +, -, *, / and sqrt go into the result, all correctly rounded, so
// every build gives the same digits whatever its C library. Compiled as C++17: the matrix
// library under that method predates C++20.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace instruments {

constexpr double kReferenceMaxK = 100;

struct CyclePoint {
  double x, y;
};

struct ReferenceCycle {
  bool exists = false;  // false for K <= 0 (no attracting cycle) and K > kReferenceMaxK
  double period = 0, amplitude = 0;
  // The cycle once round from (amplitude, 0) back to it, in time order. Consecutive points
  // are at most about 1/400 of the cycle's extent apart, its largest |x| and |y| taken as the
  // units of x and y: straight lines between them draw it smoothly at any scales of x and y
  // that show it whole.
  std::shared_ptr<const std::vector<CyclePoint>> points;
  std::string absent;  // why it does not exist
};

// Computes the cycle on the calling thread.
ReferenceCycle ComputeReferenceCycle(double K);

}  // namespace instruments
