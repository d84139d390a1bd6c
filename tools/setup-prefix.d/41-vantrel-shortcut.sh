#!/usr/bin/env bash
# The administration program's shortcut in the shared Programs folder, as its
# installer makes it. Only added when missing: a shortcut the user changed stays.
set -euo pipefail
. "${LUMATAP_SETUP_FILES:-$(dirname "$0")/../setup-prefix-files.sh}"
c=$LUMATAP_PREFIX/drive_c
link="$c/ProgramData/Microsoft/Windows/Start Menu/Programs/Lumatap Button Support.lnk"
[ -e "$link" ] && exit 0
[ -f "$c/Program Files/Ketrel/Lumatap Button Support/Vantrel.exe" ] || exit 0
# Shell links (the published binary layout): header, then a link info block
# naming the target's local path.
python3 - 'C:\Program Files\Ketrel\Lumatap Button Support\Vantrel.exe' <<'PY' | install_text "$link"
import struct, sys
target = sys.argv[1].encode('ascii') + b'\0'
clsid = bytes.fromhex('0114020000000000c000000000000046')
header = struct.pack('<I16sIIQQQIIIH10x', 0x4C, clsid, 0x2, 0x20, 0, 0, 0, 0, 0, 1, 0)
volume = struct.pack('<IIII', 17, 3, 0, 16) + b'\0'
head_size = 0x1C
base_off = head_size + len(volume)
suffix_off = base_off + len(target)
info_size = suffix_off + 1
info = struct.pack('<IIIIIII', info_size, head_size, 1, head_size, base_off, 0, suffix_off) + volume + target + b'\0'
sys.stdout.buffer.write(header + info + b'\0\0\0\0')
PY
