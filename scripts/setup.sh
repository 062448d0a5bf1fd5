#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing when all are present.
set -euo pipefail
PACKAGES=(qt6-base-dev libqscintilla2-qt6-dev qt6-multimedia-dev gstreamer1.0-plugins-base
  gstreamer1.0-plugins-good zlib1g-dev nettle-dev libxcb1-dev libxcb-keysyms1-dev libx11-dev libxi-dev cmake
  ninja-build pkg-config g++ xvfb xauth xdotool fonts-wqy-microhei imagemagick
  qt6-translations-l10n libgtest-dev libbenchmark-dev clang-format libcli11-dev nlohmann-json3-dev libtomlplusplus-dev python3-jsonschema pxlib-dev libsqlite3-dev unicode-data libbz2-dev
  desktop-file-utils appstream librsvg2-bin file dpkg-dev g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
  wine64 nsis zip unzip neovim)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The SARIF schema the check's output is validated against comes from the npm registry; a machine
# whose Node.js already brings npm keeps it (Debian's npm package would conflict with it).
if ! command -v npm >/dev/null 2>&1; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends npm
fi
