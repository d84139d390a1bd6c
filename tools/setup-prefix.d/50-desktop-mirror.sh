#!/usr/bin/env bash
# Installs lumatap-mirror in C:\Program Files\Ketrel\Lumatap Button Support
# and runs it: the Programs folders get a shortcut per application of the
# desktop, Favorites the browsers' bookmarks, and the recommended list the
# desktop's programs. The configuration program runs it again at each start.
set -euo pipefail
. "${LUMATAP_SETUP_FILES:-$(dirname "$0")/../setup-prefix-files.sh}"
dir="$LUMATAP_PREFIX/drive_c/Program Files/Ketrel/Lumatap Button Support"
mkdir -p "$dir"

src=$LUMATAP_BUILD_DIR/bin/lumatap-mirror
if [ ! -f "$src" ]; then
  echo "setup-prefix: $src is missing; build the 'lumatap-mirror' target to install it" >&2
  exit 0
fi
cmp -s "$src" "$dir/lumatap-mirror" || install_copy "$src" "$dir/lumatap-mirror" 755
"$dir/lumatap-mirror"
