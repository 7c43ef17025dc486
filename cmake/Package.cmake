# The Debian package, made by `cpack -G DEB` in the build folder from what cmake --install
# puts under /usr: vdp_VERSION_ARCH.deb, its dependencies found from the binaries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vdp)
set(CPACK_PACKAGE_VENDOR "The vdp developers")
set(CPACK_PACKAGE_CONTACT "${VDP_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "explorer of the phase plane of the Van der Pol oscillator")
set(CPACK_PACKAGE_DESCRIPTION
    "vdp integrates the Van der Pol oscillator from a start point with an adaptive
third-order Kutta scheme in 80-bit extended arithmetic and draws every point
on a 640x480, 16-colour screen. The trajectory winds onto the limit cycle;
K, the start point, the scales and the tolerances are changed from a
keyboard menu, and a new start point is picked with the mouse.

It is meant for students and teachers of nonlinear dynamics. vdp-script
runs the same program headless from a script, for pictures and traces.")
if(NOT TARGET vdp)
  string(APPEND CPACK_PACKAGE_DESCRIPTION "\n\nThis build has no window: it holds vdp-script alone.")
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VDP_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VDP_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# Built for another machine: the package is of that machine's Debian architecture.
if(CMAKE_CROSSCOMPILING)
  set(VDP_DEB_ARCH_aarch64 arm64)
  set(VDP_DEB_ARCH_arm64 arm64)
  set(VDP_DEB_ARCH_x86_64 amd64)
  set(VDP_DEB_ARCH_i686 i386)
  set(VDP_DEB_ARCH_armv7l armhf)
  set(VDP_DEB_ARCH_riscv64 riscv64)
  if(DEFINED VDP_DEB_ARCH_${CMAKE_SYSTEM_PROCESSOR})
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${VDP_DEB_ARCH_${CMAKE_SYSTEM_PROCESSOR}})
  else()
    message(WARNING "No Debian architecture known for ${CMAKE_SYSTEM_PROCESSOR}: set CPACK_DEBIAN_PACKAGE_ARCHITECTURE")
  endif()
endif()

include(CPack)
