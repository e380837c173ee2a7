# Cross build for 64-bit Arm Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu), whose libraries live in /usr/aarch64-linux-gnu.
#
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake
#
# Programs of the build that the build or CTest runs (the test programs,
# which gtest_discover_tests asks for their tests at build time, and every
# test) run under qemu-aarch64 (Debian's qemu-user) with that folder as the
# root of the dynamic loader and the system libraries; without qemu-aarch64,
# configure with -DBUILD_TESTING=OFF.  Libraries, headers and packages are
# looked for in that folder only, never among the build machine's own: give
# GoogleTest built for aarch64 as -DGTest_DIR=<its lib/cmake/GTest>
# (scripts/check_aarch64.sh builds it).  Octave and Python are left out of a
# cross build.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(AARCH64_SYSROOT /usr/aarch64-linux-gnu CACHE PATH "Libraries and dynamic loader of the aarch64 target")
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

find_program(QEMU_AARCH64 qemu-aarch64)
if(QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_AARCH64} -L ${AARCH64_SYSROOT})
endif()

set(CMAKE_FIND_ROOT_PATH ${AARCH64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
