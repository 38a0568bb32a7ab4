#!/usr/bin/env bash
# Installs what is needed, builds, and runs the system on the embedded default:
# a demo server folder with an SQLite database (created on first run) that the
# registry stand-in names as the server folder.
#   KV_DEMO_DIR     where the demo server folder lives (default: ./demo)
#   KV_ADMIN_PASSWORD  the supervisor's first password (default: a random one,
#                      written to <demo>/Configuration/first-password.txt, mode 0600)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
export KV_BUILD_DIR=${KV_BUILD_DIR:-$top/build}
"$top/scripts/build.sh" >/dev/null
bin=$KV_BUILD_DIR
demo=${KV_DEMO_DIR:-$top/demo}
udl="$demo/Configuration/KvConfig.udl"

if [ ! -f "$udl" ]; then
  secret=$(mktemp)
  trap 'rm -f "$secret"' EXIT
  chmod 600 "$secret"
  if [ -n "${KV_ADMIN_PASSWORD:-}" ]; then
    printf '%s\n' "$KV_ADMIN_PASSWORD" >"$secret"
  else
    head -c 12 /dev/urandom | base64 | tr -d '/+=' >"$secret"
  fi
  "$bin/data/schema/newdb/KvNewDatabase" --demo-server "$demo" --register --admin-password-file "$secret"
  if [ -z "${KV_ADMIN_PASSWORD:-}" ]; then
    install -m 600 "$secret" "$demo/Configuration/first-password.txt"
    echo "The supervisor ADMIN's first password is in $demo/Configuration/first-password.txt"
  fi
fi

echo "Server folder: $demo"
"$bin/data/schema/newdb/KvNewDatabase" --check "$udl"
