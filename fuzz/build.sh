#!/bin/bash
# Builds every fuzz target with clang's libFuzzer, ASan and UBSan into
# build-fuzz/ (or the folder given).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$top/build-fuzz}
mkdir -p "$out"
cxx=${CXX_FUZZ:-clang++}
flags=(-std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
       -I"$top/src" -I"$top/tests" -I"$top")
core=(src/config/short_string.cc src/config/config_block.cc src/config/work_files.cc
      src/driver/driver.cc src/driver/report.cc src/cmdline/switches.cc src/cmdline/source_file.cc
      src/commands/placeholders.cc src/commands/run_command.cc src/listing/match.cc
      src/listing/copy.cc src/listing/pass.cc src/screens/usage.cc src/screens/defaults.cc
      src/platform/dos_path.cc src/platform/text_file.cc src/platform/shell_quote.cc
      tests/sim/sim_platform.cc)
cd "$top"
build() {
  local name=$1; shift
  echo "building $name"
  "$cxx" "${flags[@]}" "$@" -o "$out/$name"
}
for t in match expand cmdline textfile path pass; do
  build "fuzz_$t" "fuzz/fuzz_$t.cc" "${core[@]}" &
done
build fuzz_installer fuzz/fuzz_installer.cc installer/settings.cc src/config/short_string.cc \
  -ltomlplusplus &
wait
