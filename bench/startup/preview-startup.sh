#!/bin/sh
# Launch to painted preview, under Xvfb with openbox: VORN is started with a
# 280 KB Markdown document on its command line, and the time is taken when
# its first window (the editor with the text) shows and when the preview page
# has loaded in it. Five runs, each from fresh settings folders.
#
#   bench/startup/preview-startup.sh [build/VORN/bin/vorn]
set -eu
vorn=$(readlink -f "${1:-build/VORN/bin/vorn}")
[ -x "$vorn" ] || { echo "no program at $vorn" >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1600x1000x24" \
        sh -c "openbox & sleep 1; \"$here/preview-startup.sh\" \"$vorn\"; kill \$! 2>/dev/null"
fi
for i in 1 2 3 4 5; do
    python3 "$here/timed-launch.py" "$vorn"
done
