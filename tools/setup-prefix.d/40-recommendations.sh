#!/usr/bin/env bash
# Installs the recommendation list object (Tovrec.dll, registered by class id)
# and its list of recommended websites and programs:
# C:\Program Files\Ketrel\Lumatap Button Support\recommended.txt, one entry a
# line: kind <TAB> title <TAB> target. Program entries name a program of this
# machine, the first of each role's candidates that exists; a role with none
# is left out. The list is written afresh on every setup, so it follows what
# is installed now.
set -euo pipefail
dir="$LUMATAP_PREFIX/drive_c/Program Files/Ketrel/Lumatap Button Support"
dos_dir='C:\Program Files\Ketrel\Lumatap Button Support'
mkdir -p "$dir"

src=$LUMATAP_BUILD_DIR/bin/Tovrec.dll
if [ -f "$src" ]; then
  cp "$src" "$dir/.Tovrec.dll.new"
  mv -f "$dir/.Tovrec.dll.new" "$dir/Tovrec.dll"
  reg=$LUMATAP_BUILD_DIR/bin/reg
  key='HKCR\CLSID\{51271B6E-8B8E-11D2-9D69-0008C7C2F977}'
  "$reg" add "$key" /ve /d 'Recommendation List' /f >/dev/null
  "$reg" add "$key\\InprocServer32" /ve /d "$dos_dir\\Tovrec.dll" /f >/dev/null
  "$reg" add "$key\\InprocServer32" /v ThreadingModel /d Apartment /f >/dev/null
else
  echo "setup-prefix: $src is missing; build the 'lumatap_recommendations' target to install it" >&2
fi

list=$dir/.recommended.txt.new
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

  # Role title, then candidates in order of preference (programs in /usr/bin).
  while IFS='|' read -r title candidates; do
    for program in $candidates; do
      if [ -x "/usr/bin/$program" ]; then
        printf 'app\t%s\tZ:\\usr\\bin\\%s\n' "$title" "$program"
        break
      fi
    done
  done <<'PROGRAMS'
Text Editor|gnome-text-editor gedit mousepad pluma xed kate featherpad leafpad vim nano
Calculator|gnome-calculator galculator mate-calc kcalc qalculate-gtk xcalc bc
File Manager|nautilus thunar nemo caja pcmanfm dolphin
Terminal|gnome-terminal xfce4-terminal mate-terminal konsole lxterminal xterm
Web Browser|firefox-esr firefox chromium epiphany-browser
Mail|thunderbird evolution claws-mail
Document Viewer|evince atril okular xpdf less
Image Viewer|eog ristretto gpicview gwenview feh
Office Suite|libreoffice
Media Player|vlc totem parole celluloid mpv
System Monitor|gnome-system-monitor xfce4-taskmanager htop top
PROGRAMS

  if [ -f "$dir/Vantrel.exe" ]; then
    printf 'app\tButton Support Administration\t%s\\Vantrel.exe\n' "$dos_dir"
  fi
} >"$list"
mv -f "$list" "$dir/recommended.txt"
