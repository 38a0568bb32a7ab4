#!/bin/sh
# The workstation installation of a server folder: copies the workstation's
# programs that lie beside this script (Installers/Workstation) into the
# workstation's program folder and names that folder (ClientDir) and the server
# folder (ServerDir) in the machine-wide registry file, where the loader and the
# server tools read them. KvServerTools offers it as "Install ... Client".
#
#   QNKV5Client_Install [<workstation folder>]
#
# The folder defaults to /opt/kelvaro. The registry file is the first folder of
# XDG_CONFIG_DIRS (default /etc/xdg) + "/Orvanel/Kelvaro 5.ini"; only its owner
# (root, for /etc/xdg) can write it.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
server=$(dirname "$here")
source_dir="$here/Workstation"
target=${1:-/opt/kelvaro}
if [ ! -x "$source_dir/KvStart" ]; then
  echo "The workstation programs are missing in $source_dir." >&2
  exit 2
fi
mkdir -p "$target"
for f in "$source_dir"/*; do
  name=$(basename "$f")
  # Under a temporary name, then renamed: a running program keeps its old file.
  cp -p "$f" "$target/.$name.new"
  mv -f "$target/.$name.new" "$target/$name"
done
config_dirs=${XDG_CONFIG_DIRS:-/etc/xdg}
machine="${config_dirs%%:*}/Orvanel/Kelvaro 5.ini"
"$server/KvNewDatabase" --machine-registry "$machine" --server-dir "$server" --client-dir "$target"
echo "Installed the workstation programs in $target; start $target/KvStart."
