#!/usr/bin/env bash
# Installs the namespace tree view control (ShellTree.dll) in
# C:\Program Files\Ketrel\Lumatap Button Support and registers it by class id.
set -euo pipefail
. "${LUMATAP_SETUP_FILES:-$(dirname "$0")/../setup-prefix-files.sh}"
dir="$LUMATAP_PREFIX/drive_c/Program Files/Ketrel/Lumatap Button Support"
dos_dir='C:\Program Files\Ketrel\Lumatap Button Support'
mkdir -p "$dir"

src=$LUMATAP_BUILD_DIR/bin/ShellTree.dll
if [ ! -f "$src" ]; then
  echo "setup-prefix: $src is missing; build the 'lumatap_shelltree' target to install it" >&2
  exit 0
fi
# Through a temporary copy, so a running program never sees half a file.
install_copy "$src" "$dir/ShellTree.dll" 644
reg=$LUMATAP_BUILD_DIR/bin/reg
key='HKCR\CLSID\{51E93EB2-5D46-11D2-8D96-0008C7C201D8}'
"$reg" add "$key" /ve /d 'Namespace Tree View' /f >/dev/null
"$reg" add "$key\\InprocServer32" /ve /d "$dos_dir\\ShellTree.dll" /f >/dev/null
"$reg" add "$key\\InprocServer32" /v ThreadingModel /d Apartment /f >/dev/null
