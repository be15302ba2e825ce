#!/usr/bin/env bash
# The main job: installs, builds and runs the module through the desktop host `kiln`.
# Arguments go to `kiln run`; without any, a short headless run of the launch scene in its
# warning state that prints the host intents and writes the scene tree to kiln-dump.json.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "Building (log in build.log) ..." >&2
bash tools/build.sh > build.log 2>&1 || { tail -50 build.log; exit 1; }
if [ $# -eq 0 ]; then
  set -- --headless --scene-id -2 --seconds 2 --dump kiln-dump.json
fi
exec build/host/kiln run "$@"
