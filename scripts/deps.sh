#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, only when one is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config mold
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-webengine-dev qt6-webengine-dev-tools
  qt6-svg-dev libqt6svg6 qt6-image-formats-plugins qt6-pdf-dev libqt6pdf6 libqt6pdfwidgets6
  libgl-dev libvulkan-dev libxkbcommon-dev libxcb-xinput-dev
  libcurl4-openssl-dev libsqlite3-dev libgif-dev libssl-dev
  adwaita-icon-theme
  python3 python3-pyftpdlib curl openssl
  xdg-utils
  xvfb xauth openbox x11-utils xdotool xterm
  cups-daemon cups-client
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
