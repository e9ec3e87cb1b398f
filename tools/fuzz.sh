#!/usr/bin/env bash
# Runs the fuzz targets (all, or those named after the minutes) with clang's libFuzzer for
# [minutes] each (default 1), all at once
# under nice so that other work keeps the processor first, then prints executions, corpus
# sizes and findings per target. Builds into build-fuzz/ (or $ROMSWEEP_FUZZ_BUILD_DIR) with
# coverage, AddressSanitizer and UndefinedBehaviorSanitizer. Without clang it says so and
# does nothing.
set -euo pipefail
minutes=${1:-1}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ROMSWEEP_FUZZ_BUILD_DIR:-$root/build-fuzz}
targets=(list_file ini_file language_file extract)
[ $# -gt 1 ] && targets=("${@:2}")

if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ is not installed (tools/install-deps.sh installs it); the fuzz targets are skipped"
  exit 0
fi

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" "${launcher[@]}" >/dev/null
nice -n 19 cmake --build "$build" --target "${targets[@]/#/fuzz_}"

out=$build/fuzz-runs/$(date -u +%Y%m%d-%H%M%S)
mkdir -p "$out"
echo "fuzz: $minutes minute(s) per target, all at once; logs, corpora and findings in $out"
# Each input is written to a file and read back: a memory file system keeps that cheap.
scratch=$out/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch=$(mktemp -d /dev/shm/romsweep-fuzz.XXXXXX)
for t in "${targets[@]}"; do
  mkdir -p "$out/corpus/$t" "$out/findings/$t" "$scratch/$t"
  cp "$root/tests/fuzz/corpus/$t/"* "$out/corpus/$t/"
  max_len=4096
  [ "$t" = extract ] && max_len=16384
  # -detect_leaks=0: Qt keeps a few allocations for the life of the process on purpose.
  TMPDIR="$scratch/$t" LC_ALL=C.UTF-8 ASAN_OPTIONS=detect_leaks=0 \
    nice -n 19 "$build/fuzz/fuzz_$t" -max_total_time=$((minutes * 60)) -timeout=30 -rss_limit_mb=1536 \
    -max_len=$max_len -print_final_stats=1 -artifact_prefix="$out/findings/$t/" "$out/corpus/$t" \
    >"$out/$t.log" 2>&1 &
done
wait || true
[ "$scratch" != "$out/tmp" ] && rm -rf "$scratch"

# Slow units are written too; on a loaded machine they tell of waiting, not of a fault.
printf '\n%-14s %14s %8s %9s %6s  %s\n' target executions corpus findings slow result
for t in "${targets[@]}"; do
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/$t.log" | grep -o '[0-9]*$' | tail -1)
  if [ -z "$runs" ]; then
    runs=$(grep -o '#[0-9]*' "$out/$t.log" | tail -1 | tr -d '#')
  fi
  corpus=$(find "$out/corpus/$t" -type f | wc -l)
  findings=$(find "$out/findings/$t" -type f ! -name 'slow-unit-*' | wc -l)
  slow=$(find "$out/findings/$t" -type f -name 'slow-unit-*' | wc -l)
  result=$(grep -m1 -E 'ERROR: |property broken|deadly signal|Timeout' "$out/$t.log" || echo "no finding")
  printf '%-14s %14s %8s %9s %6s  %s\n' "$t" "${runs:-?}" "$corpus" "$findings" "$slow" "$result"
done
