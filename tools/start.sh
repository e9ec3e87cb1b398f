#!/usr/bin/env bash
# Installs what is missing, builds the ready-to-run folder (the program, romsweep-cli, the
# archiver, the data beside them) and the demo generator (the tests are left to test.sh),
# generates the demo firmware once, and starts Romsweep from that folder on it. Without a
# display it runs under Xvfb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"
"$root/tools/build.sh" romsweep romsweep-cli romsweep-archiver romsweep_data make-demo-firmware
build=${ROMSWEEP_BUILD_DIR:-$root/build}
firmware="$build/demo-firmware"
if [ ! -d "$firmware" ] && [ -x "$build/tools/make-demo-firmware" ]; then
  "$build/tools/make-demo-firmware" --lists "$build/run/SISDel" --out "$firmware"
fi
cd "$build/run"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" ./romsweep -- "$firmware"
fi
exec ./romsweep -- "$firmware"
