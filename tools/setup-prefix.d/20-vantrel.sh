#!/usr/bin/env bash
# Installs the administration program stand-in where the shortcut installer
# expects it: C:\Program Files\Ketrel\Lumatap Button Support\Vantrel.exe.
set -euo pipefail
src=$LUMATAP_BUILD_DIR/bin/Vantrel.exe
if [ ! -f "$src" ]; then
  echo "setup-prefix: $src is missing; build the 'vantrel' target to install it" >&2
  exit 0
fi
dest_dir="$LUMATAP_PREFIX/drive_c/Program Files/Ketrel/Lumatap Button Support"
mkdir -p "$dest_dir"
# Through a temporary copy, so a reader never sees half a program.
cp "$src" "$dest_dir/.Vantrel.exe.new"
chmod 755 "$dest_dir/.Vantrel.exe.new"
mv -f "$dest_dir/.Vantrel.exe.new" "$dest_dir/Vantrel.exe"
