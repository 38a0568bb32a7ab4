#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test on SQLite and on a
# throw-away PostgreSQL cluster that is stopped again afterwards.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
export KV_BUILD_DIR=${KV_BUILD_DIR:-$top/build}
export QT_QPA_PLATFORM=offscreen
"$top/scripts/build.sh"

pgdir=$(mktemp -d /tmp/kvpg.XXXXXX)
port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
trap '"$top/scripts/pg-cluster.sh" stop "$pgdir"' EXIT
"$top/scripts/pg-cluster.sh" start "$pgdir" "$port"
export KV_TEST_PG="host=127.0.0.1;port=$port;user=postgres"

cd "$KV_BUILD_DIR"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
