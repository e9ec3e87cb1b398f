#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite through CTest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"
"$root/tools/build.sh"
build=${ROMSWEEP_BUILD_DIR:-$root/build}
cd "$build"
ctest --output-on-failure --timeout 600
