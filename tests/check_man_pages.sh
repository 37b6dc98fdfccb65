#!/bin/sh
# Renders each manual page named on the command line with groff's man
# macros and every warning switched on, for the default device and for
# the terminal devices that man uses; then through man-db's man when it is
# installed. Any warning, or any other output, fails the check. Exits 77
# (reported as skipped) when groff is not installed.
set -u
if ! command -v groff >/dev/null 2>&1; then
  echo "manual pages not checked: groff is not installed (Debian: apt-get install groff-base)"
  exit 77
fi
status=0
# Prints what a rendering said and marks the check failed.
report() {
  printf '%s\n%s\n' "$1" "$2"
  status=1
}
for page in "$@"; do
  [ -r "$page" ] || { report "$page:" "cannot be read"; continue; }
  for device in default utf8 ascii; do
    if [ "$device" = default ]; then
      out=$(groff -man -ww -z "$page" 2>&1) || out="$out${out:+
}groff ended with status $?"
    else
      out=$(groff -man -ww -z -T"$device" "$page" 2>&1) || out="$out${out:+
}groff ended with status $?"
    fi
    [ -z "$out" ] || report "$page (groff -man -ww -z, device $device):" "$out"
  done
  if man --version 2>/dev/null | grep -q '^man '; then
    out=$(LC_ALL=C MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || out="$out${out:+
}man ended with status $?"
    [ -z "$out" ] || report "$page (man --warnings -l):" "$out"
  fi
done
[ "$status" -eq 0 ] && echo "manual pages render without warnings: $*"
exit "$status"
