# Sourced by tools/setup-prefix and its hooks: every file of the installation
# is written under a temporary name beside it and renamed over it only when
# complete, so a full or read-only disk never leaves a half-written component
# or an empty program behind. A failed write removes the temporary file and
# stops the setup with one message.

# Why writing below PATH failed, in words: a full or read-only disk, else
# the failed command's own reason (its last ": " part).
setup_reason() {  # PATH COMMAND-OUTPUT
  local dir=$1 avail reason
  while [ ! -d "$dir" ] && [ "$dir" != / ]; do dir=$(dirname "$dir"); done
  avail=$(df -P -k "$dir" 2>/dev/null | awk 'NR == 2 { print $4 }')
  if [ -n "$avail" ] && [ "$avail" -lt 64 ]; then
    echo "the disk is full"
  elif [ ! -w "$dir" ]; then
    echo "the folder is read-only"
  else
    reason=${2%%$'\n'*}
    echo "${reason##*: }"
  fi
}

# The one message, then the end of the setup.
setup_write_failed() {  # DEST COMMAND-OUTPUT
  echo "setup-prefix: cannot write $1: $(setup_reason "$1" "$2"). Nothing half-written was left; free some space or make the folder writable, then run setup-prefix again." >&2
  exit 1
}

setup_temp_name() {  # DEST
  printf '%s/.%s.new\n' "$(dirname "$1")" "$(basename "$1")"
}

# Copies SRC to DEST with MODE.
install_copy() {  # SRC DEST MODE
  local tmp err
  tmp=$(setup_temp_name "$2")
  if ! err=$({ mkdir -p "$(dirname "$2")" && cp "$1" "$tmp" && chmod "$3" "$tmp" && mv -f "$tmp" "$2"; } 2>&1); then
    rm -f "$tmp"
    setup_write_failed "$2" "$err"
  fi
}

# Writes standard input to DEST; with "keep", a DEST that another process
# made meanwhile stays.
install_text() {  # DEST [keep]
  local tmp err replace=-f
  [ "${2:-}" = keep ] && replace=-n
  tmp=$(setup_temp_name "$1")
  if ! err=$({ mkdir -p "$(dirname "$1")" && cat >"$tmp" && mv "$replace" "$tmp" "$1"; } 2>&1); then
    rm -f "$tmp"
    setup_write_failed "$1" "$err"
  fi
  rm -f "$tmp"
}
