#!/bin/bash
# Installs the build as a user does and runs what was installed.
#   tree        cmake --install into a temporary prefix, COMSPEC=/bin/sh; the
#               installed bash completion
#   no-comspec  the same with COMSPEC unset: /bin/sh runs the compiler
#   deb         cpack -G DEB, dpkg-deb -x, the computed Depends; as root
#               with CI set, also dpkg -i and dpkg -r
# Usage: install_test.sh SOURCE-DIR BUILD-DIR HAVE-DOS HAVE-ZODAINST HAVE-MAN MODE
set -euo pipefail
src=$1 build=$2 have_dos=$3 have_zodainst=$4 have_man=$5 mode=$6
work=$(mktemp -d /tmp/zodadudi-installXXXXXX)
cleanup() { rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The files an install puts below its prefix, sorted.
expected_tree() {
  {
    echo bin/zodadudi
    echo bin/zodadudi-install
    echo libexec/zodadudi/zodadudi
    echo share/bash-completion/completions/zodadudi
    for p in "$src"/presets/*.toml; do echo "share/zodadudi/presets/${p##*/}"; done
    echo share/zodadudi/settings.toml
    if [ "$have_dos" = 1 ]; then
      echo share/zodadudi/dos/ZODADUDI.COM
      echo share/zodadudi/dos/ZCMD.COM
      if [ "$have_zodainst" = 1 ]; then echo share/zodadudi/dos/ZODAINST.COM; fi
    fi
    if [ "$have_man" = 1 ]; then
      echo share/man/man1/zodadudi.1
      echo share/man/man1/zodadudi-install.1
    fi
  } | LC_ALL=C sort
}

# Every file below PREFIX is the expected one, with the build's bytes.
check_tree() {
  local prefix=$1 got
  got=$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
  [ "$got" = "$(expected_tree)" ] ||
    fail "installed files differ:"$'\n'"$(diff <(expected_tree) <(echo "$got") || true)"
  cmp "$build/zodadudi-posix" "$prefix/bin/zodadudi"
  cmp "$build/zodadudi-install" "$prefix/bin/zodadudi-install"
  cmp "$build/zodadudi" "$prefix/libexec/zodadudi/zodadudi"
  for p in "$src"/presets/*.toml; do cmp "$p" "$prefix/share/zodadudi/presets/${p##*/}"; done
  # The system settings file: the preset, then the rows beyond the block's.
  cat "$src/presets/posix.toml" "$src/presets/posix-languages.toml" | cmp - "$prefix/share/zodadudi/settings.toml"
  cmp "$src/completion/zodadudi.bash" "$prefix/share/bash-completion/completions/zodadudi"
  if [ "$have_dos" = 1 ]; then
    for f in ZODADUDI.COM ZCMD.COM; do cmp "$build/$f" "$prefix/share/zodadudi/dos/$f"; done
  fi
  if [ "$have_man" = 1 ]; then
    for f in zodadudi.1 zodadudi-install.1; do cmp "$build/man/$f" "$prefix/share/man/man1/$f"; done
  fi
  for f in bin/zodadudi bin/zodadudi-install libexec/zodadudi/zodadudi; do
    [ -x "$prefix/$f" ] || fail "$f is not executable"
  done
  # The installed installer, preset and shipped program make the installed program.
  "$prefix/bin/zodadudi-install" apply "$prefix/libexec/zodadudi/zodadudi" \
    "$prefix/share/zodadudi/presets/posix.toml" --output "$work/remade"
  cmp "$prefix/bin/zodadudi" "$work/remade"
}

# Runs PROGRAM on examples/hello.c in a fresh folder outside the source tree,
# as a user would; the listing must be gcc's own messages, annotated, and the
# jump macros must name the lines gcc reported. COMSPEC is "unset" or a value.
# No settings file of the user's is read, unless the caller sets
# XDG_CONFIG_HOME.
run_hello() {
  local program=$1 comspec=$2 dir status=0
  export XDG_CONFIG_HOME=${XDG_CONFIG_HOME:-$work/no-config}
  command -v gcc >/dev/null || fail "gcc is needed"
  dir=$(mktemp -d "$work/runXXXXXX")
  cp "$src/examples/hello.c" "$dir/"
  if [ "$comspec" = unset ]; then
    (cd "$dir" && env -u COMSPEC "$program" hello.c </dev/null >"$work/out" 2>"$work/err") || status=$?
  else
    (cd "$dir" && COMSPEC=$comspec "$program" hello.c </dev/null >"$work/out" 2>"$work/err") || status=$?
  fi
  [ "$status" = 1 ] || fail "exit code $status, not 1; output:"$'\n'"$(cat "$work/out" "$work/err")"
  [ ! -s "$work/err" ] || fail "error output: $(cat "$work/err")"
  [ ! -e "$dir/errors.tmp" ] || fail "the macro source errors.tmp was left behind"

  # gcc's own messages for the same file, from the same folder: the listing
  # is exactly those, and the error list holds each of its error lines.
  (cd "$dir" && gcc -fsyntax-only "$dir/hello.c" 2>"$work/gcc.txt") && fail "hello.c compiled without errors"
  cmp "$work/gcc.txt" "$dir/errors.lst" ||
    fail "errors.lst is not gcc's messages:"$'\n'"$(diff "$work/gcc.txt" "$dir/errors.lst" || true)"
  echo '-*- mode: compilation -*-' >"$work/want.txt"
  grep "^$dir/hello\.c:[0-9]*:[0-9]*: " "$work/gcc.txt" >>"$work/want.txt" || fail "gcc reported no line of hello.c"
  cmp "$work/want.txt" "$dir/errors.err" ||
    fail "errors.err is not gcc's error lines:"$'\n'"$(diff "$work/want.txt" "$dir/errors.err" || true)"

  # The run ends with the count of those lines, all in hello.c.
  local errors
  errors=$(($(wc -l <"$work/want.txt") - 1))
  [ "$errors" = 1 ] && errors="1 error" || errors="$errors errors"
  printf "gcc -fsyntax-only          %s/hello.c 2>./errors.lst\n\n\nZODADUDI:  %s in 1 file: ./errors.err\n" \
    "$dir" "$errors" >"$work/out.expected"
  cmp "$work/out.expected" "$work/out" ||
    fail "standard output differs:"$'\n'"$(diff "$work/out.expected" "$work/out" || true)"
}

# A user's settings file below HOME applies to PROGRAM: its macro_file
# takes the error list, and /S names it after the system file.
run_user_settings() {
  local program=$1 dir status=0
  dir=$(mktemp -d "$work/userXXXXXX")
  cp "$src/examples/hello.c" "$dir/"
  (cd "$dir" && env -u XDG_CONFIG_HOME HOME="$work/home" "$program" hello.c </dev/null >"$work/out" 2>&1) ||
    status=$?
  [ "$status" = 1 ] || fail "with the user's settings: exit code $status:"$'\n'"$(cat "$work/out")"
  [ -s "$dir/mine.err" ] && [ ! -e "$dir/errors.err" ] ||
    fail "the user's macro_file was not used: $(ls "$dir")"
  grep -q "^$dir/hello\.c:5:3: error: " "$dir/mine.err" || fail "mine.err: $(cat "$dir/mine.err")"
  (cd "$dir" && env -u XDG_CONFIG_HOME HOME="$work/home" "$program" /S </dev/null >"$work/out" 2>&1) || true
  printf 'Settings file: %s\nSettings file: %s\n' "$(dirname "$(dirname "$program")")/share/zodadudi/settings.toml" \
    "$work/home/.config/zodadudi/settings.toml" >"$work/files.expected"
  tail -2 "$work/out" | cmp - "$work/files.expected" || fail "/S does not name both settings files: $(tail -3 "$work/out")"
}

# The installed completion, in a plain bash, offers for FILE the files that
# the installed program PREFIX/bin/zodadudi has a row for.
check_completion() {
  local prefix=$1 dir got
  dir=$(mktemp -d "$work/completeXXXXXX")
  touch "$dir/hello.c" "$dir/hello.pas" "$dir/hello.txt"
  # No settings file of the user's own.
  got=$(cd "$dir" && env -u ZODADUDI_SETTINGS XDG_CONFIG_HOME="$dir" PATH="$prefix/bin:$PATH" \
        bash --norc --noprofile -c '
    source "$1/share/bash-completion/completions/zodadudi"
    COMP_WORDS=(zodadudi hel) COMP_CWORD=1
    _zodadudi 2>/dev/null
    printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort' completion "$prefix")
  [ "$got" = $'hello.c\nhello.pas' ] || fail "completion of zodadudi hel: '$got'"
}

case $mode in
  tree | no-comspec)
    cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" ||
      fail "cmake --install: $(cat "$work/install.log")"
    check_tree "$work/prefix"
    if [ "$mode" = tree ]; then
      run_hello "$work/prefix/bin/zodadudi" /bin/sh
      mkdir -p "$work/home/.config/zodadudi"
      printf 'macro_file = "./mine.err"\n' >"$work/home/.config/zodadudi/settings.toml"
      run_user_settings "$work/prefix/bin/zodadudi"
      check_completion "$work/prefix"
      if [ "$have_man" = 1 ]; then
        [ "$(MANPATH="$work/prefix/share/man" man -w zodadudi)" = "$work/prefix/share/man/man1/zodadudi.1" ] ||
          fail "man does not find zodadudi below the prefix"
      fi
    else
      run_hello "$work/prefix/bin/zodadudi" unset
    fi
    ;;
  deb)
    for tool in cpack dpkg-deb dpkg-shlibdeps; do
      command -v $tool >/dev/null || fail "$tool is needed (dpkg-dev)"
    done
    (cd "$build" && cpack -G DEB -B "$work/pkg") >"$work/cpack.log" 2>&1 ||
      fail "cpack: $(cat "$work/cpack.log")"
    debs=("$work"/pkg/*.deb)
    [ "${#debs[@]}" = 1 ] && [ -f "${debs[0]}" ] || fail "not one .deb in $work/pkg: ${debs[*]}"
    deb=${debs[0]}
    dpkg-deb -x "$deb" "$work/root"
    [ "$(ls -A "$work/root")" = usr ] || fail "the package holds more than /usr: $(ls -A "$work/root")"
    check_tree "$work/root/usr"

    # Depends is what dpkg-shlibdeps computes for the package's ELF files.
    elves=()
    while IFS= read -r -d '' f; do
      [ "$(head -c 4 "$f" | od -An -tx1 | tr -d ' \n')" = 7f454c46 ] && elves+=(-e "$f")
    done < <(find "$work/root" -type f -print0)
    [ "${#elves[@]}" -gt 0 ] || fail "no ELF program in the package"
    mkdir -p "$work/shlibs/debian"
    printf 'Source: zodadudi\n\nPackage: zodadudi\nArchitecture: any\n' >"$work/shlibs/debian/control"
    computed=$(cd "$work/shlibs" && dpkg-shlibdeps -O "${elves[@]}" 2>"$work/shlibs.log" |
               sed -n 's/^shlibs:Depends=//p')
    depends=$(dpkg-deb -f "$deb" Depends || true)
    echo "Depends: $depends"
    echo "dpkg-shlibdeps: $computed"
    norm() { tr ',' '\n' | sed 's/^ *//;s/ *$//' | grep -v '^$' | LC_ALL=C sort; }
    [ "$(norm <<<"$depends")" = "$(norm <<<"$computed")" ] ||
      fail "Depends '$depends' is not what dpkg-shlibdeps computes: '$computed'"

    run_hello "$work/root/usr/bin/zodadudi" /bin/sh

    if [ "$(id -u)" = 0 ] && [ -n "${CI:-}" ]; then
      dpkg-query -W zodadudi >/dev/null 2>&1 && fail "a package zodadudi is installed already"
      trap 'dpkg -r zodadudi >/dev/null 2>&1 || true; cleanup' EXIT
      dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || fail "dpkg -i: $(cat "$work/dpkg.log")"
      [ "$(dpkg-query -W -f '${Status}' zodadudi)" = "install ok installed" ] || fail "not installed"
      [ "$(command -v zodadudi)" = /usr/bin/zodadudi ] || fail "zodadudi is not /usr/bin/zodadudi"
      run_hello /usr/bin/zodadudi /bin/sh

      # An upgrade replaces the program and the system file, and keeps the
      # user's settings file, which still applies.
      mkdir -p "$work/home/.config/zodadudi"
      printf 'macro_file = "./mine.err"  # mine\n' >"$work/home/.config/zodadudi/settings.toml"
      cp "$work/home/.config/zodadudi/settings.toml" "$work/user.toml"
      run_user_settings /usr/bin/zodadudi
      (cd "$build" && cpack -G DEB -B "$work/newer" -D CPACK_PACKAGE_VERSION=0.1.1) >"$work/cpack.log" 2>&1 ||
        fail "cpack of a newer version: $(cat "$work/cpack.log")"
      newer=("$work"/newer/*.deb)
      dpkg -i "${newer[0]}" >"$work/dpkg.log" 2>&1 || fail "dpkg -i of the newer package: $(cat "$work/dpkg.log")"
      [ "$(dpkg-query -W -f '${Version}' zodadudi)" = 0.1.1 ] || fail "the newer package is not installed"
      cmp "$work/user.toml" "$work/home/.config/zodadudi/settings.toml" || fail "the upgrade changed the user's file"
      run_user_settings /usr/bin/zodadudi
      run_hello /usr/bin/zodadudi /bin/sh
      check_completion /usr
      [ "$(man -w zodadudi-install)" = /usr/share/man/man1/zodadudi-install.1 ] ||
        fail "man does not find zodadudi-install"
      dpkg -r zodadudi >"$work/dpkg.log" 2>&1 || fail "dpkg -r: $(cat "$work/dpkg.log")"
      while read -r f; do
        [ ! -e "/usr/$f" ] || fail "/usr/$f is still there after dpkg -r"
      done < <(expected_tree)
      echo "dpkg -i and dpkg -r: done"
    fi
    ;;
  *) fail "unknown mode $mode" ;;
esac
echo "$mode: passed"
