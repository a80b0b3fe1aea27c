#!/bin/bash
# What a compile costs more through the program: the installed zodadudi
# (cmake --install into a temporary prefix, the POSIX preset) with a system
# and a user settings file present, against the same compile command run by
# /bin/sh alone, as the program shows it. Two sources: examples/hello.c (a
# few lines of gcc messages) and one whose gcc listing has about 20 lines.
# PAIRS interleaved pairs (the program, then the shell); min, median and max
# of each and of the difference pair by pair, in ms. Goal: at most 1 ms more.
# Usage: bench/overhead.sh [build dir] [pairs]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
pairs=${2:-30}
command -v gcc >/dev/null || { echo "needs gcc" >&2; exit 1; }
work=$(mktemp -d /tmp/zodadudi-overheadXXXXXX)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
program="$work/prefix/bin/zodadudi"
# The system settings beside the program, and the user's.
cp "$top/presets/posix.toml" "$work/prefix/share/zodadudi/settings.toml"
mkdir -p "$work/config/zodadudi"
printf 'insertion_character = 255\n' > "$work/config/zodadudi/settings.toml"
export XDG_CONFIG_HOME="$work/config" COMSPEC=/bin/sh
mkdir "$work/run"
cd "$work/run"
cp "$top/examples/hello.c" .
{
  echo "int main(void) {"
  for i in 1 2 3 4 5 6; do echo "  int a$i = undeclared$i;"; done
  echo "  return 0;"
  echo "}"
} > twenty.c

for source in hello.c twenty.c; do
  # The command line as the program shows it, run by the shell alone.
  shown=$("$program" /Q- "$source" </dev/null 2>/dev/null | head -1 || true)
  lines=$(sh -c "$shown" 2>&1 >/dev/null; wc -l < errors.lst)
  echo
  echo "== $source: $shown ($lines listing lines)"
  python3 "$top/bench/timing.py" --pass "more=program-shell:shell" "$pairs" \
    "program=$program $source" "shell=sh:$shown"
done
