#!/bin/bash
# Builds every fuzz target with clang's libFuzzer, ASan and UBSan into
# build-fuzz/ (or the folder given), through the project's CMake build so
# that the core's file list is the one in CMakeLists.txt.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$top/build-fuzz}
cxx=${CXX_FUZZ:-clang++}
cmake -S "$top" -B "$out" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=Debug \
  -DZODADUDI_FUZZ=ON -DZODADUDI_TESTS=OFF -DZODADUDI_DOS=OFF >/dev/null
cmake --build "$out" --target fuzz_all -j"$(nproc)"
