#!/usr/bin/env bash
# Installs what is needed, builds, and runs the system on the embedded default:
# a demo server folder with an SQLite database full of demo data (created on
# first run) that the registry stand-in names as the server folder, every
# program installed into it (cmake --install, components server and
# workstation), the scheduler over it and, where a display exists, the client
# through its loader KvStart.
#   KV_DEMO_DIR     where the demo server folder lives (default: ./demo)
#   KV_ADMIN_PASSWORD  the supervisor's first password (default: a random one,
#                      written to <demo>/Configuration/first-password.txt, mode 0600);
#                      the demo operators (MGRACE, TBAKER, LCHEN, RPATEL, SKOWAL) share it
#   KV_UDL          a data link of an existing database (PostgreSQL, made as the
#                   README shows) to use instead of the SQLite demo; the server
#                   folder KV_DEMO_DIR is made around it
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
export KV_BUILD_DIR=${KV_BUILD_DIR:-$top/build}
"$top/scripts/build.sh" >/dev/null
bin=$KV_BUILD_DIR
demo=${KV_DEMO_DIR:-$top/demo}
udl="$demo/Configuration/KvConfig.udl"
programs="$demo/Programs"

if [ -n "${KV_UDL:-}" ]; then
  if [ ! -f "$programs/KvClient.udl" ]; then
    "$bin/data/schema/newdb/KvNewDatabase" --check "$KV_UDL"
    "$bin/data/schema/newdb/KvNewDatabase" --attach "$demo" "$KV_UDL" --register
  fi
elif [ ! -f "$udl" ]; then
  secret=$(mktemp)
  trap 'rm -f "$secret"' EXIT
  chmod 600 "$secret"
  if [ -n "${KV_ADMIN_PASSWORD:-}" ]; then
    printf '%s\n' "$KV_ADMIN_PASSWORD" >"$secret"
  else
    head -c 12 /dev/urandom | base64 | tr -d '/+=' >"$secret"
  fi
  "$bin/data/schema/newdb/KvNewDatabase" --demo-server "$demo" --register --admin-password-file "$secret" --demo-data 1
  if [ -z "${KV_ADMIN_PASSWORD:-}" ]; then
    install -m 600 "$secret" "$demo/Configuration/first-password.txt"
    echo "The supervisor ADMIN's first password is in $demo/Configuration/first-password.txt"
  fi
fi

echo "Server folder: $demo"
"$bin/data/schema/newdb/KvNewDatabase" --check "$udl"

# The programs as a real installation lays them out: the server folder's
# programs (Configuration/KvConfig, EmailTemplates/KvTemplates, Status/,
# TipPublisher/, KvScheduler/ with its job programs in bin/, ...) and a
# workstation in Programs (KvStart, KvScreenCapture, ...).
cmake --install "$bin" --component server --prefix "$demo" --strip >/dev/null
cmake --install "$bin" --component workstation --prefix "$programs" --strip >/dev/null
# The client beside its data link (the demo's link names the database relative
# to its folder, which is right from Programs too). KvStart keeps both fresh.
[ -f "$programs/KvClient.udl" ] || install -m 600 "$udl" "$programs/KvClient.udl"
install -m 755 "$demo/KvClient" "$programs/KvClient"

# The machine-wide registry of the demo (the loader, the quick update and the
# server tools read ServerDir and ClientDir only from there); a real
# installation writes /etc/xdg/Orvanel/Kelvaro 5.ini as the README shows.
machine="$demo/machine"
"$demo/KvNewDatabase" --machine-registry "$machine/Orvanel/Kelvaro 5.ini" --server-dir "$demo" --client-dir "$programs" >/dev/null
export XDG_CONFIG_DIRS="$machine:${XDG_CONFIG_DIRS:-/etc/xdg}"
echo "Programs of the server folder: $demo; of the workstation: $programs"
echo "(the loader and the server tools need XDG_CONFIG_DIRS=$machine:/etc/xdg)"

# The demo's mail server: the POSTOFFICE settings of the demo point the
# scheduler's mail jobs at POP3 127.0.0.1:1110 and SMTP 127.0.0.1:1025.
peer=
if [ -f "$demo/MailPeer/password" ] && ! (exec 3<>/dev/tcp/127.0.0.1/1110) 2>/dev/null; then
  python3 "$top/scripts/mail-peer.py" "$demo/MailPeer" >"$demo/MailPeer/peer.log" 2>&1 &
  peer=$!
  echo "The demo's mail server runs as process $peer (log: $demo/MailPeer/peer.log)."
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Starting the scheduler and the client (log in as ADMIN or a demo operator)."
  "$demo/KvScheduler/KvScheduler" &
  exec "$programs/KvStart" ADMIN
else
  echo "No display: start the client later with $programs/KvStart ADMIN"
  echo "No display: the scheduler runs one pass on Qt's offscreen platform; its log is in $demo/KvScheduler."
  QT_QPA_PLATFORM=offscreen timeout 120 "$demo/KvScheduler/KvScheduler" -once || true
  ls "$demo/KvScheduler"/KVSLOG_* 2>/dev/null || true
  # The mail job the pass started ends within seconds; then the mail server goes.
  [ -z "$peer" ] || { sleep 5; kill "$peer"; }
fi
