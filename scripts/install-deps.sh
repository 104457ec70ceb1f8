#!/usr/bin/env bash
# Installs every Debian package needed to build, run and test Korvana Workspace.
# Idempotent: packages already present are left alone.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build
  libgtk-3-dev libwebkit2gtk-4.1-dev libepoxy-dev libdbusmenu-glib-dev
  libicu-dev nlohmann-json3-dev libbrotli-dev brotli zlib1g-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-16 libclang-rt-16-dev
  xvfb xauth xdotool x11-utils imagemagick dbus dbus-x11 python3 python3-dbus python3-gi
  openbox  # a window manager for the tests that maximize a window
  libnotify-bin  # notify-send, the baseline of the notification benchmark
  gir1.2-glib-2.0 gir1.2-gtk-3.0 gir1.2-webkit2-4.1 fonts-dejavu-core
  chromium
  mingw-w64 g++-mingw-w64-x86-64-posix wine wine64  # the Windows facilities, tested under Wine
)

# Node.js runs the page tests; keep a newer one when the machine already has it.
command -v node >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
