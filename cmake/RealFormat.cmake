# Refuses, at configure time, a compiler or target whose long double is not the x87 80-bit
# extended format that every computation of the program is defined in.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles([=[
#include <limits>
static_assert(std::numeric_limits<long double>::is_iec559 &&
              std::numeric_limits<long double>::digits == 64 &&
              std::numeric_limits<long double>::max_exponent == 16384, "");
int main() { return 0; }
]=] VDP_REAL_IS_X87_EXTENDED)
if(NOT VDP_REAL_IS_X87_EXTENDED)
  message(FATAL_ERROR
    "This compiler's long double is not the x87 80-bit extended format (64-bit significand). "
    "vdp computes in that format only: build with g++ or clang for x86-64 or x86.")
endif()
