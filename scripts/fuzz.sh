#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, address and undefined-behaviour
# sanitizers; only the engine library and the targets) and runs every fuzz
# target for a bounded time, starting from the saved reproducers of past faults.
#   scripts/fuzz.sh [seconds per target, default 30]
# New interesting inputs collect in build/fuzz/found/<target>/; a fault stops
# the run with its input in build/fuzz/faults/ (copy it to fuzz/corpus/<target>/
# once mended, so the test suite replays it).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 6 ] && jobs=6
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"

mkdir -p build/fuzz/faults
for target in scene template input_script build_settings profile; do
  found=build/fuzz/found/$target
  mkdir -p "$found"
  echo "== $target: ${seconds}s"
  ASAN_OPTIONS=detect_leaks=1 ./build/fuzz/fuzz/${target}_fuzz \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="build/fuzz/faults/$target-" \
    "$found" "fuzz/corpus/$target"
done
