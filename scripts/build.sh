#!/usr/bin/env bash
# Configures and builds into ${KV_BUILD_DIR:-build}.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${KV_BUILD_DIR:-$top/build}
# Test discovery runs the test programs during the build; widget tests need a platform.
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel "$(nproc)"
