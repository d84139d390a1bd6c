#!/usr/bin/env bash
# The installation in the user's desktop: Brisklet's desktop entry and icons
# in the user's data folder (application menu and launcher), and an XDG
# autostart entry that starts the key service with every graphical session.
# Autostart rather than a systemd user unit: the session manager starts it
# inside each session with that session's DISPLAY, so there is one service per
# display, whereas a user unit is one per user and knows no display.
# The package installs the same entries system-wide and sets
# LUMATAP_SYSTEM_ENTRIES=1, so nothing is written here then; nor for a test's
# installation (LUMATAP_SETUP_PRIVATE_HOME=1), which must not reach the
# desktop of whoever runs the tests.
set -euo pipefail
. "${LUMATAP_SETUP_FILES:-$(dirname "$0")/../setup-prefix-files.sh}"
[ "${LUMATAP_SYSTEM_ENTRIES:-}" = 1 ] && exit 0
[ "${LUMATAP_SETUP_PRIVATE_HOME:-}" = 1 ] && exit 0
data=${XDG_DATA_HOME:-$HOME/.local/share}
config=${XDG_CONFIG_HOME:-$HOME/.config}
bin=$LUMATAP_BUILD_DIR/bin
keyd="$LUMATAP_PREFIX/drive_c/Program Files/Ketrel/Lumatap Button Support/lumatap-keyd"

# One Exec argument, quoted as desktop entries quote, then escaped as their
# string values are.
exec_arg() {
  local a
  a=$(printf '%s' "$1" | sed -e 's/[\\"`$]/\\&/g' -e 's/%/%%/g')
  printf '"%s"' "$a" | sed -e 's/\\/\\\\/g'
}
# The installation's own environment first, so the entry runs this installation.
env_exec() {  # PROGRAM [ARGS...]
  local line
  line="env $(exec_arg "LUMATAP_PREFIX=$LUMATAP_PREFIX") $(exec_arg "LUMATAP_BUILD_DIR=$LUMATAP_BUILD_DIR")"
  for a in "$@"; do line="$line $(exec_arg "$a")"; done
  printf '%s\n' "$line"
}
if [ -x "$bin/brisklet.exe" ]; then
  for icon in "$LUMATAP_BUILD_DIR"/share/icons/hicolor/*/apps/lumatap-brisklet.png; do
    [ -f "$icon" ] || continue
    size=$(basename "$(dirname "$(dirname "$icon")")")
    install_text "$data/icons/hicolor/$size/apps/lumatap-brisklet.png" <"$icon"
  done
  # The build's entry (named in every page language), started from this build.
  entry=$LUMATAP_BUILD_DIR/share/applications/lumatap-brisklet.desktop
  if [ -f "$entry" ]; then
    TRY="$bin/brisklet.exe" EXEC="$(env_exec "$bin/brisklet.exe")" awk '
      /^TryExec=/ { print "TryExec=" ENVIRON["TRY"]; next }
      /^Exec=/ { print "Exec=" ENVIRON["EXEC"]; next }
      { print }' "$entry" | install_text "$data/applications/lumatap-brisklet.desktop"
  fi
fi

if [ -x "$keyd" ]; then
  install_text "$config/autostart/lumatap-keyd.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Lumatap Button Keys
Comment=Starts what the keyboard's one-touch buttons are set to
TryExec=$keyd
Exec=$(env_exec "$keyd")
Terminal=false
NoDisplay=true
X-GNOME-Autostart-Phase=Applications
ENTRY
fi

# Menus that keep a cache of the entries pick up the new one at once.
if command -v update-desktop-database >/dev/null 2>&1; then
  update-desktop-database -q "$data/applications" 2>/dev/null || true
fi
