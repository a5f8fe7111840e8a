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
case "$seconds" in '' | *[!0-9]*) echo "fuzz: seconds per target must be a whole number, got '$seconds'" >&2; exit 2 ;; esac

# libFuzzer comes with clang, which the ordinary build does not need.
if ! command -v clang++ >/dev/null; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "fuzz: clang is missing and there is no root or sudo to install it" >&2; exit 3; }
    sudo="sudo"
  fi
  echo "fuzz: installing clang"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends clang >/dev/null ||
    { echo "fuzz: clang could not be installed with apt-get" >&2; exit 3; }
fi
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 6 ] && jobs=6
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"

mkdir -p build/fuzz/faults
for target in scene template input_script build_settings profile; do
  found=build/fuzz/found/$target
  mkdir -p "$found"
  log=build/fuzz/$target.log
  echo "== $target: ${seconds}s (log: $log)"
  # The fuzzer reports every new input; the log keeps them, the terminal gets the outcome.
  if ASAN_OPTIONS=detect_leaks=1 ./build/fuzz/fuzz/${target}_fuzz \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="build/fuzz/faults/$target-" \
    "$found" "fuzz/corpus/$target" >"$log" 2>&1; then
    grep -E '^stat::number_of_executed_units|^Done ' "$log" || tail -n 3 "$log"
  else
    tail -n 60 "$log"
    echo "fuzz: $target found a fault; its input is in build/fuzz/faults/" >&2
    exit 1
  fi
done
