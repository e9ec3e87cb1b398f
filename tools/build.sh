#!/usr/bin/env bash
# Configures and builds Romsweep into build/ (or $ROMSWEEP_BUILD_DIR): everything, or only the
# targets named as arguments (tools/build.sh romsweep romsweep-archiver).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ROMSWEEP_BUILD_DIR:-$root/build}
launcher=()
# A compiler cache, where the machine has one, makes rebuilds in several work trees cheap.
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
cmake --build "$build" --parallel "${targets[@]}"
