#!/bin/sh
# Runs a test program on the X server that xvfb-run has started, with openbox
# managing its windows, and stops openbox afterwards. The program starts once
# openbox runs its event loop (its --startup command has run): a window
# mapped while openbox was still starting up could be left unmapped for good.
ready=$(mktemp -d)
openbox --sm-disable --startup "touch $ready/running" >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null; rm -rf "$ready"' EXIT
tries=0
until [ -e "$ready/running" ] &&
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
  tries=$((tries + 1))
  if [ "$tries" -gt 300 ]; then
    echo "openbox did not start" >&2
    exit 1
  fi
  sleep 0.1
done
"$@"
