#!/usr/bin/env bash
# Installs the recommendation list object (Tovrec.dll, registered by class id)
# and its list of recommended websites and programs:
# C:\Program Files\Ketrel\Lumatap Button Support\recommended.txt, one entry a
# line: kind <TAB> title <TAB> target. The websites are written afresh on
# every setup; the programs are the desktop's applications, which
# lumatap-mirror keeps in step.
set -euo pipefail
. "${LUMATAP_SETUP_FILES:-$(dirname "$0")/../setup-prefix-files.sh}"
dir="$LUMATAP_PREFIX/drive_c/Program Files/Ketrel/Lumatap Button Support"
dos_dir='C:\Program Files\Ketrel\Lumatap Button Support'
mkdir -p "$dir"

src=$LUMATAP_BUILD_DIR/bin/Tovrec.dll
if [ -f "$src" ]; then
  install_copy "$src" "$dir/Tovrec.dll" 644
  reg=$LUMATAP_BUILD_DIR/bin/reg
  key='HKCR\CLSID\{51271B6E-8B8E-11D2-9D69-0008C7C2F977}'
  "$reg" add "$key" /ve /d 'Recommendation List' /f >/dev/null
  "$reg" add "$key\\InprocServer32" /ve /d "$dos_dir\\Tovrec.dll" /f >/dev/null
  "$reg" add "$key\\InprocServer32" /v ThreadingModel /d Apartment /f >/dev/null
else
  echo "setup-prefix: $src is missing; build the 'lumatap_recommendations' target to install it" >&2
fi

{
  printf '# Recommended websites and programs: kind<TAB>title<TAB>target\n'
  while IFS='|' read -r title url; do
    printf 'web\t%s\t%s\n' "$title" "$url"
  done <<'SITES'
Wikipedia|https://www.wikipedia.org/
BBC News|https://www.bbc.com/news
Google Search|https://www.google.com/
YouTube|https://www.youtube.com/
Amazon|https://www.amazon.com/
eBay|https://www.ebay.com/
OpenStreetMap|https://www.openstreetmap.org/
The Weather Channel|https://weather.com/
Internet Archive|https://archive.org/
Project Gutenberg|https://www.gutenberg.org/
Debian|https://www.debian.org/
Stack Overflow|https://stackoverflow.com/
SITES

  # The programs are the desktop's, put in by lumatap-mirror (50-desktop-mirror.sh);
  # until it runs again, the ones it found last time stay.
  if [ -f "$dir/recommended.txt" ]; then grep -a $'^app\t' "$dir/recommended.txt" || true; fi
} | install_text "$dir/recommended.txt"
