#!/usr/bin/env bash
# The main job: builds the pen and runs it on the sample.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# The configuration scripts/test.sh uses, so that either reuses the other's build.
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=Release -DMORVEND_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build/native -j "$(nproc)"
if [ -x build/native/tools/morvend ]; then
  exec build/native/tools/morvend "$@"
fi
exec build/native/host/morvend_host_demo build/native/modules
