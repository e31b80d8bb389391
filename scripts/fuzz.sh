#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, modules instrumented, in build/fuzz)
# and runs them for SECONDS seconds together (default 60): two thirds for
# whole Alg_Smear calls (morvend_fuzz), one third for the tool's image
# decoding (morvend_image_fuzz). Exits 0 when nothing was found; otherwise
# non-zero, with the input that broke it in build/fuzz/artifacts/. Further
# arguments go to libFuzzer, for example -jobs=4 -workers=4. The corpora
# grown in build/fuzz/corpus and build/fuzz/image-corpus carry over to the
# next run; MORVEND_FUZZ_FRESH=1 starts again from the seeds, so that
# replaying them does not eat a short run's time.
#   scripts/fuzz.sh 600
#   build/fuzz/fuzz/morvend_fuzz build/fuzz/artifacts/crash-...   (replay one)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))

scripts/install-deps.sh fuzz

CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVEND_FUZZ=ON \
  -DMORVEND_BUILD_TESTS=OFF -DMORVEND_BUILD_TOOLS=OFF
cmake --build build/fuzz -j "$jobs" --target morvend_fuzz morvend_image_fuzz
image_seconds=$(( seconds / 3 > 0 ? seconds / 3 : 1 ))
call_seconds=$(( seconds - image_seconds > 0 ? seconds - image_seconds : 1 ))

export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Two worker threads are enough to run the parallel loops; the machine stays usable.
export OMP_NUM_THREADS=${OMP_NUM_THREADS:-2}

# From the build folder, where -jobs writes its fuzz-N.log files.
source=$PWD
cd build/fuzz
rm -rf fuzz-work
[ "${MORVEND_FUZZ_FRESH:-0}" = 1 ] && rm -rf corpus image-corpus
mkdir -p corpus image-corpus artifacts
# Inputs that once broke a call run first, each once.
fuzz/morvend_fuzz -runs=0 "$source/fuzz/regressions"
fuzz/morvend_image_fuzz -runs=0 "$source/fuzz/image_regressions"
# New inputs go to the corpus; the seeds are read, never written. -timeout
# bounds one input (a few calls).
fuzz/morvend_fuzz -max_total_time="$call_seconds" -timeout=10 -max_len=256 -rss_limit_mb=4096 \
  -artifact_prefix=artifacts/ -print_final_stats=1 "$@" corpus "$source/fuzz/seeds"
# Image files up to 64 KiB; a header may claim at most 262,144 pixels.
fuzz/morvend_image_fuzz -max_total_time="$image_seconds" -timeout=10 -max_len=65536 -rss_limit_mb=2048 \
  -artifact_prefix=artifacts/image- -print_final_stats=1 "$@" image-corpus "$source/fuzz/image_seeds"
