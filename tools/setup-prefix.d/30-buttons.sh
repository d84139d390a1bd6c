#!/usr/bin/env bash
# The button support stand-ins: installs the component library, the key
# service with its message window and the press tool in C:\Program Files\
# Ketrel\Lumatap Button Support, registers the two classes, and writes the
# original settings of the ten buttons and the key table where they are
# missing (a setting that is there, whoever changed it, stays).
set -euo pipefail
. "${LUMATAP_SETUP_FILES:-$(dirname "$0")/../setup-prefix-files.sh}"
reg=$LUMATAP_BUILD_DIR/bin/reg
bin=$LUMATAP_BUILD_DIR/bin
dest="$LUMATAP_PREFIX/drive_c/Program Files/Ketrel/Lumatap Button Support"
dos_dest='C:\Program Files\Ketrel\Lumatap Button Support'
mkdir -p "$dest"

install_file() {  # NAME MODE
  if [ ! -f "$bin/$1" ]; then
    echo "setup-prefix: $bin/$1 is missing; build the 'buttons' targets to install it" >&2
    return 1
  fi
  install_copy "$bin/$1" "$dest/$1" "$2"
}
installed=1
install_file libbuttons.so 644 || installed=0
install_file lumatap-keyd 755 || installed=0
install_file lumatap-notice 755 || installed=0
install_file press 755 || installed=0

# Registration names the installed library; it is ours to keep current.
if [ "$installed" = 1 ]; then
  for clsid in '{BE65CB0E-7D55-11D2-A8A9-444553540000}' '{971FDC82-59EB-11D2-9D68-0008C7C201D8}'; do
    key="HKLM\\Software\\Classes\\CLSID\\$clsid\\InprocServer32"
    "$reg" add "$key" /ve /t REG_SZ /d "$dos_dest\\libbuttons.so" /f >/dev/null
    "$reg" add "$key" /v ThreadingModel /t REG_SZ /d Apartment /f >/dev/null
  done
  "$reg" add 'HKLM\Software\Classes\CLSID\{BE65CB0E-7D55-11D2-A8A9-444553540000}' /ve /t REG_SZ \
    /d 'Lumatap Button Configuration' /f >/dev/null
  "$reg" add 'HKLM\Software\Classes\CLSID\{971FDC82-59EB-11D2-9D68-0008C7C201D8}' /ve /t REG_SZ \
    /d 'Lumatap ButtonAdvisor' /f >/dev/null
fi

buttons='HKEY_LOCAL_MACHINE\Software\Ketrel\Ketrel Lumatap Button Support\Buttons'
tmp=$(mktemp "${TMPDIR:-/tmp}/buttons-reg.XXXXXX")
trap 'rm -f "$tmp"' EXIT

# ID then the values of the original setting, as .reg lines.
original() {
  local id=$1
  shift
  if "$reg" query "$buttons\\$id" >/dev/null 2>&1; then return; fi
  { printf 'REGEDIT4\n\n[%s\\%s]\n' "$buttons" "$id"; printf '%s\n' "$@"; } >"$tmp"
  "$reg" import "$tmp" >/dev/null
}

none='"InternetProgrammingPath"=""
"InternetProgrammingCommandLine"=""'
noapp='"AppProgrammingPath"=""
"AppProgrammingCommandLine"=""'
noprog='"ProgrammingPath"=""
"ProgrammingCommandLine"=""'

# Websites assigned by the built-in pages, programs by the built-in pages.
original 201 '"Title"="Ketrel Home Page"' '"Path"="http://www.ketrel.com/"' \
  '"InternetProgrammable"=dword:00000001' '"AppProgrammable"=dword:00000001' '"LaunchThroughVorp"=dword:00000000' \
  "$none" "$noapp" "$noprog"
# Shopping: assigned on the maker's website, through the portal page.
original 202 '"Title"="Ketrel Shopping"' '"Path"="http://www.ketrel.com/shopping/"' \
  '"InternetProgrammable"=dword:00000001' '"AppProgrammable"=dword:00000000' '"LaunchThroughVorp"=dword:00000001' \
  '"InternetProgrammingPath"="http://www.ketrel.com/buttons/configure/"' '"InternetProgrammingCommandLine"=""' \
  "$noapp" \
  '"ProgrammingPath"="http://www.ketrel.com/buttons/configure/?button=202"' '"ProgrammingCommandLine"=""'
# Mail: websites only, through the built-in pages.
original 203 '"Title"="Ketrel Web Mail"' '"Path"="http://mail.ketrel.com/"' \
  '"InternetProgrammable"=dword:00000001' '"AppProgrammable"=dword:00000000' '"LaunchThroughVorp"=dword:00000000' \
  "$none" "$noapp" "$noprog"
original 204 '"Title"="Ketrel Search"' '"Path"="http://search.ketrel.com/"' \
  '"InternetProgrammable"=dword:00000001' '"AppProgrammable"=dword:00000000' '"LaunchThroughVorp"=dword:00000000' \
  "$none" "$noapp" "$noprog"
original 205 '"Title"="Ketrel People Finder"' '"Path"="http://people.ketrel.com/"' \
  '"InternetProgrammable"=dword:00000001' '"AppProgrammable"=dword:00000001' '"LaunchThroughVorp"=dword:00000000' \
  "$none" "$noapp" "$noprog"
# Q: the maker's extranet, assigned through the portal page.
original 206 '"Title"="Ketrel Q"' '"Path"="http://q.ketrel.com/"' \
  '"InternetProgrammable"=dword:00000001' '"AppProgrammable"=dword:00000000' '"LaunchThroughVorp"=dword:00000001' \
  '"InternetProgrammingPath"="http://q.ketrel.com/configure/"' '"InternetProgrammingCommandLine"=""' \
  "$noapp" \
  '"ProgrammingPath"="http://q.ketrel.com/configure/?button=206"' '"ProgrammingCommandLine"=""'
original 207 '"Title"="Ketrel Ideas"' '"Path"="http://ideas.ketrel.com/"' \
  '"InternetProgrammable"=dword:00000001' '"AppProgrammable"=dword:00000001' '"LaunchThroughVorp"=dword:00000000' \
  "$none" "$noapp" "$noprog"
# Rocket and F2: websites and programs by the built-in pages, as on the
# other keys. (The administration program stand-in assigns nothing: named
# here, it would only open this program again.)
original 501 '"Title"="Ketrel Support"' '"Path"="http://support.ketrel.com/"' \
  '"InternetProgrammable"=dword:00000001' '"AppProgrammable"=dword:00000001' '"LaunchThroughVorp"=dword:00000000' \
  "$none" "$noapp" "$noprog"
original 502 '"Title"="Ketrel Home Page"' '"Path"="http://www.ketrel.com/"' \
  '"InternetProgrammable"=dword:00000001' '"AppProgrammable"=dword:00000001' '"LaunchThroughVorp"=dword:00000000' \
  "$none" "$noapp" "$noprog"
# Installations made before named the stand-in there; it goes.
for handover in '501 AppProgramming' '502 InternetProgramming'; do
  set -- $handover
  if "$reg" query "$buttons\\$1" /v "$2Path" 2>/dev/null | grep -qF 'Lumatap Button Support\Vantrel.exe' &&
     "$reg" query "$buttons\\$1" /v "$2CommandLine" 2>/dev/null | grep -qi '/SHOW_CONFIGURATION'; then
    "$reg" add "$buttons\\$1" /v "$2Path" /t REG_SZ /d '' /f >/dev/null
    "$reg" add "$buttons\\$1" /v "$2CommandLine" /t REG_SZ /d '' /f >/dev/null
  fi
done
# Print: fixed; nothing to change.
original 503 '"Title"="Print"' '"Path"=""' \
  '"InternetProgrammable"=dword:00000000' '"AppProgrammable"=dword:00000000' '"LaunchThroughVorp"=dword:00000000' \
  "$none" "$noapp" "$noprog"

# Which key is which button.
if ! "$reg" query "$buttons\\Keys" >/dev/null 2>&1; then
  cat >"$tmp" <<REG
REGEDIT4

[$buttons\\Keys]
"XF86WWW"="201"
"XF86Favorites"="202"
"XF86Mail"="203"
"XF86Search"="204"
"XF86Community"="205"
"XF86Messenger"="205"
"XF86Launch5"="206"
"XF86Launch6"="207"
"XF86Launch1"="501"
"XF86Launch2"="502"
"Print"="503"
REG
  "$reg" import "$tmp" >/dev/null
fi
