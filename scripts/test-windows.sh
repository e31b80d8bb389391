#!/usr/bin/env bash
# The 32-bit Windows build and its test suite, run under Wine.
#   scripts/test-windows.sh [ctest arguments...]
# Builds into build-win/ (the three DLLs land in build-win/modules/) and runs
# CTest there with a throwaway Wine prefix, headless.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=build-win
jobs=${JOBS:-$(nproc)}

scripts/install-deps.sh windows

# A fresh prefix for every run, so nothing of an earlier run (or of the
# user's own ~/.wine) leaks in. No display: the suite is console programs,
# and the Mono and Gecko installers are switched off.
mkdir -p "$build"
export WINEPREFIX="$root/$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=win32
unset DISPLAY WAYLAND_DISPLAY
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
stop_wineserver() { wineserver -k >/dev/null 2>&1 || true; }
trap stop_wineserver EXIT
# One server for the whole run: every test executable starts in a running
# session instead of bringing one up.
wineserver -p >/dev/null 2>&1
if ! wineboot -i >"$build/wineboot.log" 2>&1; then
  cat "$build/wineboot.log" >&2
  echo "wineboot failed: no Wine prefix" >&2
  exit 1
fi

# Built with the prefix in place, so that anything the build runs under
# Wine finds it too.
cmake -S . -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-mingw.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DMORVEND_BUILD_TESTS=ON -DMORVEND_BUILD_TOOLS=OFF -DMORVEND_BUILD_BENCH=OFF \
  -DMORVEND_WARNINGS_AS_ERRORS=ON
cmake --build "$build" -j "$jobs"

# The module folder: the three DLLs, 32-bit, needing only Windows' own DLLs
# and exporting their functions under their plain names.
check_module() {
  local dll="$build/modules/$1"; shift
  local dump imports exports
  dump=$(i686-w64-mingw32-objdump -p "$dll")
  grep -q '^architecture: *i386' <<<"$(i686-w64-mingw32-objdump -f "$dll")" ||
    { echo "$dll: not a 32-bit module" >&2; return 1; }
  imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$dump" | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
  for name in $imports; do
    case "$name" in
      kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | ntdll.dll) ;;
      *) echo "$dll needs $name beside it" >&2; return 1 ;;
    esac
  done
  exports=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^\s*\[ *[0-9]*\] //p' <<<"$dump" | sort | tr '\n' ' ')
  [ "$exports" = "$(printf '%s\n' "$@" | sort | tr '\n' ' ')" ] ||
    { echo "$dll exports: $exports" >&2; return 1; }
}
[ "$(LC_ALL=C ls "$build/modules" | tr '\n' ' ')" = "Morvend.dll Strevolin.dll Zembor_MorvendEdge.dll " ] ||
  { echo "$build/modules holds: $(ls "$build/modules")" >&2; exit 1; }
check_module Morvend.dll Alg_Smear
check_module Zembor_MorvendEdge.dll Ix_ImageEdgesDetect
check_module Strevolin.dll Strevolin SplitBezier BezierFixed BezierSmoothLink2

ctest --test-dir "$build" -j "$jobs" --output-on-failure "$@"
