# The format of Real. Where long double is the x87 80-bit extended format (x86, x86-64 with
# g++ or clang), Real is long double; elsewhere Real is SoftReal, the same format in software,
# and VDP_SOFT_REAL (ON by default there, or chosen on x86-64) defines VDP_SOFT_REAL=1 for
# every target. A long double that is neither the x87 format nor binary128 cannot carry the
# text conversions, and is refused.
include_guard(GLOBAL)
include(CheckCXXSourceCompiles)
check_cxx_source_compiles([=[
#include <limits>
static_assert(std::numeric_limits<long double>::is_iec559 &&
              std::numeric_limits<long double>::digits == 64 &&
              std::numeric_limits<long double>::max_exponent == 16384, "");
int main() { return 0; }
]=] VDP_REAL_IS_X87_EXTENDED)

if(VDP_REAL_IS_X87_EXTENDED)
  option(VDP_SOFT_REAL "Compute in the software x87 extended format instead of the native one" OFF)
else()
  option(VDP_SOFT_REAL "Compute in the software x87 extended format instead of the native one" ON)
  if(NOT VDP_SOFT_REAL)
    message(FATAL_ERROR
      "This compiler's long double is not the x87 80-bit extended format (64-bit significand): "
      "configure with -DVDP_SOFT_REAL=ON (the default on such targets).")
  endif()
endif()

if(VDP_SOFT_REAL)
  check_cxx_source_compiles([=[
#include <limits>
static_assert(std::numeric_limits<long double>::digits == 64 || std::numeric_limits<long double>::digits == 113, "");
static_assert(std::numeric_limits<long double>::max_exponent == 16384, "");
unsigned __int128 wide = 1;
int main() { return 0; }
]=] VDP_HOST_LONG_DOUBLE_HOLDS_X87)
  if(NOT VDP_HOST_LONG_DOUBLE_HOLDS_X87)
    message(FATAL_ERROR
      "VDP_SOFT_REAL needs unsigned __int128 and a long double in the x87 format or in binary128 "
      "(the text conversions go through it).")
  endif()
  add_compile_definitions(VDP_SOFT_REAL=1)
  if(EMSCRIPTEN)
    # Emscripten's printf prints long double at double precision unless told otherwise; the
    # panel and the trace need all of its digits.
    add_link_options("-sPRINTF_LONG_DOUBLE=1")
  endif()
  message(STATUS "Real: the software x87 extended format (VDP_SOFT_REAL)")
endif()
