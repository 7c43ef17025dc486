# Cross build for arm64 Linux with Debian's g++-aarch64-linux-gnu. Libraries and headers of
# the target come from Debian's multiarch arm64 packages (libpng-dev:arm64, ...) and from
# /usr/aarch64-linux-gnu. Programs built for the build machine (the font generator) use the
# host compiler; the test runner starts target programs through qemu-aarch64.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
# Target programs run on the multiarch arm64 C library (libc6:arm64, which the :arm64 packages
# bring): under Debian 12's qemu-user the cross toolchain's own copy in /usr/aarch64-linux-gnu
# hangs in pthread_create, so a program that starts a thread would never end.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /)
