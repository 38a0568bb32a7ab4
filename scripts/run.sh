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

# The scheduler's program folder: KvScheduler, the job programs in bin/ (the
# scheduler writes its job scripts into jobs/ and its daily log beside itself).
programs="$demo/Programs"
mkdir -p "$programs/bin"
install -m 755 "$bin/services/schedulerwindow/KvScheduler" "$programs/"
for p in pop3/KvPop3 mailimport/KvMailImport mailsplit/KvMailSplit sendlimit/KvSendLimit smtp/KvSmtp \
         checksent/KvCheckSent escalate/KvEscalate notify/KvJobError notify/KvJobDone; do
  install -m 755 "$bin/services/$p" "$programs/bin/"
done

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Starting the scheduler (close its window to stop)."
  exec "$programs/KvScheduler"
else
  echo "No display: the scheduler runs one pass on Qt's offscreen platform; its log is in $programs."
  QT_QPA_PLATFORM=offscreen timeout 120 "$programs/KvScheduler" -once || true
  ls "$programs"/KVSLOG_* 2>/dev/null || true
fi
