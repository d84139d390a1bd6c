#!/usr/bin/env bash
# Installs the administration program stand-in where the shortcut installer
# expects it: C:\Program Files\Ketrel\Lumatap Button Support\Vantrel.exe.
set -euo pipefail
. "${LUMATAP_SETUP_FILES:-$(dirname "$0")/../setup-prefix-files.sh}"
src=$LUMATAP_BUILD_DIR/bin/Vantrel.exe
if [ ! -f "$src" ]; then
  echo "setup-prefix: $src is missing; build the 'vantrel' target to install it" >&2
  exit 0
fi
dest_dir="$LUMATAP_PREFIX/drive_c/Program Files/Ketrel/Lumatap Button Support"
install_copy "$src" "$dest_dir/Vantrel.exe" 755
