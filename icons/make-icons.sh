#!/usr/bin/env bash
# Draws the application icon (a dark rounded square with a white "K") at every size the program
# and its packages use. Needs ImageMagick; the outputs are committed.
set -euo pipefail
cd "$(dirname "$0")"

master=$(mktemp --suffix=.png)
trap 'rm -f "$master"' EXIT

# 1024 px master, scaled down for each size so small sizes stay crisp enough.
convert -size 1024x1024 xc:none \
  -fill '#1f2430' -draw 'roundrectangle 32,32 991,991 200,200' \
  -fill white -font DejaVu-Sans-Bold -pointsize 700 -gravity center -annotate +0+20 'K' \
  -define png:color-type=6 "$master"

png() {  # png <size> <output>
  convert "$master" -resize "$1x$1" -depth 8 -define png:color-type=6 -strip "$2"
}

for size in 16 24 32 48 64 256; do
  png "$size" "window-${size}.png"
done
png 32 32x32.png
png 128 128x128.png
png 256 128x128@2x.png
convert window-16.png window-24.png window-32.png window-48.png window-64.png window-256.png icon.ico

# Apple icon container: "icns", total length, then (type, length, PNG) entries, big-endian.
png 512 icon-512.tmp.png
python3 - <<'PY'
import struct
entries = [(b"ic07", "128x128.png"), (b"ic08", "128x128@2x.png"), (b"ic09", "icon-512.tmp.png")]
body = b"".join(kind + struct.pack(">I", 8 + len(data)) + data
                for kind, data in ((k, open(f, "rb").read()) for k, f in entries))
open("icon.icns", "wb").write(b"icns" + struct.pack(">I", 8 + len(body)) + body)
PY
rm -f icon-512.tmp.png
