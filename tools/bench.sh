#!/usr/bin/env bash
# Builds Romsweep and runs every benchmark; each prints its own figures.
# ROMSWEEP_BUILD_DIR picks the build folder (default build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/build.sh"
build=${ROMSWEEP_BUILD_DIR:-$root/build}

# One line per benchmark executable under build/bench/.
benchmarks=(
  bench_lists
  bench_ops
  bench_archive
  bench_cli
  bench_sizes
)
for name in "${benchmarks[@]}"; do
  echo "== $name"
  "$build/bench/$name"
done
