#!/usr/bin/env bash
# One entry point for newcomers and CI:
#   ./build.sh play [kestrel flags...]   install, build (release) and play
#   ./build.sh test                      install, build (dev) and run every test
#   ./build.sh sanitize                  the suite under address and undefined sanitizers
#   ./build.sh bench [benchmark flags]   release build, then the benchmarks
set -euo pipefail
cd "$(dirname "$0")"

what=${1:-play}
[ $# -gt 0 ] && shift
# KESTREL_JOBS caps the build and test jobs on a shared machine (CI and scripts/fresh-check.sh pass it on).
jobs=${KESTREL_JOBS:-$(nproc 2>/dev/null || echo 2)}
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "build.sh: KESTREL_JOBS must be a whole number of jobs above 0, not '$jobs'" >&2
  exit 2
fi
bash scripts/install-deps.sh
build() {  # preset
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
}

case "$what" in
  play)
    build release
    exec ./build/release/app/kestrel "$@" ;;
  test)
    build dev
    ctest --preset dev -j "$jobs" ;;
  sanitize)
    build asan
    ctest --preset asan -j "$jobs" ;;
  bench)
    build release
    exec ./build/release/bench/kestrel_bench "$@" ;;
  *)
    echo "usage: ./build.sh play|test|sanitize|bench" >&2
    exit 2 ;;
esac
