#!/bin/bash
# Compiles every core file, and the settings keys the two installers share,
# as the 16-bit DOS programs will, and checks that none of them needs
# start-up work (static constructors).
set -u
top=$1
cxx=${CXX:-g++}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
status=0
cd "$top"
for f in $(find src -name '*.cc' ! -path 'src/platform/posix*' ! -path 'src/driver/main_posix.cc' | sort) \
    installer/keys.cc installer/subset.cc; do
  o="$out/$(echo "$f" | tr / _).o"
  if ! "$cxx" -std=c++17 -m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti -fno-pic \
      -nostdinc++ -Isrc -I. -Wall -Wextra -Werror -c "$f" -o "$o"; then
    echo "FAIL: $f does not build freestanding"
    status=1
    continue
  fi
  if objdump -h "$o" | grep -qE '\.(init_array|ctors)'; then
    echo "FAIL: $f needs a static constructor"
    status=1
  fi
done
[ $status -eq 0 ] && echo "core and installer keys build freestanding for -m16"
exit $status
