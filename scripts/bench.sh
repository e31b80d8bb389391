#!/usr/bin/env bash
# Speed, memory and accuracy figures: runs the Google Benchmark cases and the
# accuracy harnesses and writes bench/RESULTS.md (the table the README shows).
#   scripts/bench.sh [--quick]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh bench

laps=3
repetitions=5
scenes=8  # per real-photograph family
speed_args="--scenes 2"  # the photographs' speed
if [ "${1:-}" = "--quick" ]; then laps=1; repetitions=1; scenes=2; speed_args="--quick"; fi

cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DMORVEND_BUILD_BENCH=ON -DMORVEND_BUILD_TESTS=OFF >/dev/null
cmake --build build/bench -j "$(nproc)" --target morvend_bench morvend_accuracy morvend_real_accuracy morvend_photo_overlays morvend_photo_speed

out=bench/RESULTS.md
speed=$(build/bench/bench/morvend_bench --benchmark_repetitions="$repetitions" \
  --benchmark_report_aggregates_only=true --benchmark_format=console 2>&1 | grep -E '_median|^-|Benchmark|^BM_' || true)
accuracy=$(build/bench/bench/morvend_accuracy --laps "$laps" 2>/dev/null)
# Both the families open to tuning and the held-out ones.
real=$(build/bench/bench/morvend_real_accuracy --all --scenes "$scenes" --dump build/bench/real-scenes 2>/dev/null)
# The overlays of docs/: hand-placed strokes on photographs, and a few of the
# composites (the first lap, continuations from the path's end).
photos=$(build/bench/bench/morvend_photo_overlays docs/photos)
photo_speed=$(build/bench/bench/morvend_photo_speed $speed_args 2>/dev/null)
mkdir -p docs/composites
for family in blob__baboon_on_coffee ellipse__baboon_on_building star__starry_night_on_coffee wide_star__coffee_on_grass corner_ellipse__baboon_on_building weak_synthetic_star; do
  # the first scene of each family (every scene is dumped)
  cp build/bench/real-scenes/"$family"_*_0_path_end-both.png docs/composites/"$family".png
done

{
  echo "# Benchmark results"
  echo
  echo "Machine: $(nproc) cores, $(uname -m), $(date -u +%Y-%m-%d). Reproduce with \`scripts/bench.sh\`."
  echo
  echo "## Speed and memory (medians of $repetitions repetitions)"
  echo
  echo '```'
  echo "$speed"
  echo '```'
  echo
  echo "## Accuracy ($laps laps per scene; * marks the goal conditions)"
  echo
  echo "$accuracy"
  echo
  echo "## Accuracy on real photographs ($scenes scenes per family)"
  echo
  echo "Foregrounds cut from photographs of Debian's opencv-doc and python3-skimage, laid onto other"
  echo "photographs through known outlines (bench/real_families.cpp); Morvend at fitToleranceX2 10 and"
  echo "cornerScale 6; the OpenCV live wire on the same planned strokes. The held-out families are kept"
  echo "out of tuning: \`morvend_real_accuracy\` runs the others, \`--held-out\` only them."
  echo
  echo "$real"
  echo
  echo "## Speed on real photographs"
  echo
  echo "Every call of the real-texture families (two scenes each, one with --quick) and of the hand-placed strokes of"
  echo "docs/photos, with the library's own team and on one thread, direct and with greyEdges, beside"
  echo "OpenCV's live wire on the same strokes; the synthetic speed scenes timed between them. The region"
  echo "is the chosen contour region's pixels, the nodes the search graph's (medians)."
  echo
  echo "$photo_speed"
  echo
  echo "## Photographs with hand-placed strokes (docs/photos; result code of every call)"
  echo
  echo '```'
  echo "$photos"
  echo '```'
} > "$out"
echo "wrote $out"
