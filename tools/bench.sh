#!/usr/bin/env bash
# Builds Romsweep and runs every benchmark; each prints its own figures, and the rows of the
# speed table (ours, baseline, ratio, goal) are gathered into one summary at the end.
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
  bench_startup
  bench_sizes
  bench_survey
  bench_verify
)
figures=$(mktemp)
trap 'rm -f "$figures"' EXIT
for name in "${benchmarks[@]}"; do
  echo "== $name"
  if [ ! -x "$build/bench/$name" ]; then
    echo "not built (see the configure messages)" | tee -a "$figures"
    continue
  fi
  "$build/bench/$name" | tee -a "$figures"
done

echo "== summary (ratio = ours / baseline)"
grep '^row: ' "$figures" | sed 's/^row: //' | column -t -s '|'
