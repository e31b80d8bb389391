#!/usr/bin/env bash
# The whole test suite: native, then under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the 32-bit Windows build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/install-deps.sh

echo "== native"
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=Release -DMORVEND_WARNINGS_AS_ERRORS=ON
cmake --build build/native -j "$jobs"
ctest --test-dir build/native -j "$jobs" --output-on-failure

echo "== boundary detector on its scalar passes"
cmake -S . -B build/scalar -DCMAKE_BUILD_TYPE=Release -DMORVEND_BOUNDARY_SCALAR=ON -DMORVEND_BUILD_TOOLS=OFF \
  -DMORVEND_WARNINGS_AS_ERRORS=ON
cmake --build build/scalar -j "$jobs" --target boundary_edge_test
ctest --test-dir build/scalar -R boundary --output-on-failure

echo "== sanitizers"
# The tool and its server too: they decode whatever files and requests they are given.
cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVEND_SANITIZE=ON -DMORVEND_BUILD_TOOLS=ON \
  -DMORVEND_WARNINGS_AS_ERRORS=ON
cmake --build build/sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/sanitize -j "$jobs" --output-on-failure

echo "== fuzzing (60 s)"
MORVEND_FUZZ_CHECK_RECORD=1 MORVEND_FUZZ_FRESH=1 scripts/fuzz.sh 60

if [ -x scripts/test-windows.sh ]; then
  echo "== windows (wine)"
  scripts/test-windows.sh
fi
