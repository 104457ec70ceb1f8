#!/usr/bin/env bash
# Cross-builds the Windows forms of the platform facilities (platform/windows/) with mingw-w64
# into build-windows/ and runs their tests as Windows programs under Wine, in a fresh Wine prefix
# and on an Xvfb display of their own (the hand-over window needs one). Prints ctest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64)
wineserver="$(dirname "$wine")/wineserver"
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)

cmake -S platform/windows -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/platform/windows/cmake/mingw-w64.cmake" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$wine" "$@" >/dev/null
cmake --build build-windows --parallel "$(nproc)"

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  WINEPREFIX="$work/prefix" "$wineserver" -k 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
until [ -s "$work/display" ]; do
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done

export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
# A home of its own: wineboot adds menu and MIME folders to the user's XDG folders.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$HOME"
export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko: their installers would ask on the display.
export WINEDLLOVERRIDES="mscoree,mshtml="
"$wine" wineboot --init >/dev/null 2>&1
# Toasts, and with them the toast template, exist from Windows 10 on.
"$wine" winecfg -v win10 >/dev/null 2>&1
"$wineserver" -w

(cd build-windows && ctest --output-on-failure --timeout 300)
