#!/usr/bin/env bash
# Installs the Debian 12 packages that building, playing and testing need, when missing.
set -euo pipefail
packages=(
  build-essential cmake pkg-config clang libclang-rt-14-dev
  libgtest-dev libbenchmark-dev
  libgtk-3-dev libsdl2-dev libcairo2-dev libgl-dev libgl1-mesa-dri
  fontconfig fonts-dejavu-core fonts-dejavu-extra
  dpkg-dev file lintian desktop-file-utils unzip
  # A desktop's usual fonts, so that every test run proves the HUD keeps its own face.
  fonts-noto-core fonts-liberation2
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools
  wine wine64
  xvfb xauth xdotool x11-utils imagemagick
  # The page: emcc, and headless Chromium driven by Selenium for its tests.
  emscripten chromium chromium-driver python3-selenium
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run as root (or install them with apt-get) and try again." >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
