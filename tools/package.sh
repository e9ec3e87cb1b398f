#!/usr/bin/env bash
# Builds the Debian package of Romsweep into build/ (or $ROMSWEEP_BUILD_DIR) and checks it with
# lintian. Prints the package's path last.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"
"$root/tools/build.sh"
build=${ROMSWEEP_BUILD_DIR:-$root/build}
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls -t "$build"/romsweep_*.deb | head -n 1)
# Errors fail the script; warnings are shown.
lintian --fail-on error "$deb" || { echo "package.sh: lintian found errors in $deb" >&2; exit 1; }
echo "$deb"
