#!/usr/bin/env bash
# Sample content for the assignment pages' trees: Internet shortcuts in the
# user's and the shared Favorites, and Programs-menu shortcuts to programs of
# this machine. Only missing files are added: a sample the user changed stays.
set -euo pipefail
c=$LUMATAP_PREFIX/drive_c
user=${USER:-$(id -un)}
start_menu="Microsoft/Windows/Start Menu/Programs"

url_file() {  # FILE ADDRESS
  [ -e "$1" ] && return
  mkdir -p "$(dirname "$1")"
  printf '[InternetShortcut]\r\nURL=%s\r\n' "$2" >"$1.new"
  mv -f "$1.new" "$1"
}
fav=$c/users/$user/Favorites
url_file "$fav/Wikipedia.url" https://www.wikipedia.org/
url_file "$fav/Debian.url" https://www.debian.org/
url_file "$fav/News/BBC News.url" https://www.bbc.com/news
url_file "$fav/News/The Weather Channel.url" https://weather.com/
common=$c/users/Public/Favorites
url_file "$common/OpenStreetMap.url" https://www.openstreetmap.org/
url_file "$common/Project Gutenberg.url" https://www.gutenberg.org/

# Shell links (the published binary layout): header, then a link info block
# naming the target's local path.
lnk_file() {  # FILE DOS-TARGET
  [ -e "$1" ] && return
  mkdir -p "$(dirname "$1")"
  python3 - "$1.new" "$2" <<'PY'
import struct, sys
out, target = sys.argv[1], sys.argv[2].encode('ascii') + b'\0'
clsid = bytes.fromhex('0114020000000000c000000000000046')
header = struct.pack('<I16sIIQQQIIIH10x', 0x4C, clsid, 0x2, 0x20, 0, 0, 0, 0, 0, 1, 0)
volume = struct.pack('<IIII', 17, 3, 0, 16) + b'\0'
head_size = 0x1C
base_off = head_size + len(volume)
suffix_off = base_off + len(target)
info_size = suffix_off + 1
info = struct.pack('<IIIIIII', info_size, head_size, 1, head_size, base_off, 0, suffix_off) + volume + target + b'\0'
open(out, 'wb').write(header + info + b'\0\0\0\0')
PY
  mv -f "$1.new" "$1"
}
programs=$c/users/$user/AppData/Roaming/$start_menu
common_programs=$c/ProgramData/$start_menu
for program in vim gnome-text-editor gedit mousepad xterm gnome-terminal; do
  [ -x "/usr/bin/$program" ] && lnk_file "$programs/Accessories/$program.lnk" "Z:\\usr\\bin\\$program"
done
vantrel='C:\Program Files\Ketrel\Lumatap Button Support\Vantrel.exe'
if [ -f "$c/Program Files/Ketrel/Lumatap Button Support/Vantrel.exe" ]; then
  lnk_file "$common_programs/Lumatap Button Support.lnk" "$vantrel"
fi
true
