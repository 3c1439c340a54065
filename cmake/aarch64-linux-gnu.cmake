# Cross build for 64-bit ARM Linux on a Debian machine with the cross
# compiler (g++-aarch64-linux-gnu), qemu-user and the arm64 packages of the
# libraries (multiarch: libhwy-dev:arm64, libgtest-dev:arm64); scripts/setup.sh
# --arm installs them. ctest runs each test program under qemu.
#
#   cmake -S . -B build-arm -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DPICTOVAL_KERNELS_ONLY=ON
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# Multiarch keeps the arm64 libraries and their CMake packages in
# /usr/lib/aarch64-linux-gnu beside the host's, so no other root is searched.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# The program's loader and C library come from the cross toolchain's folder;
# the guest finds the multiarch libraries where the host keeps them.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)
