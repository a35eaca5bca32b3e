#!/usr/bin/env bash
# Installs every Debian package the project needs. Does nothing when all are present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-private-dev libqt6opengl6-dev qt6-svg-dev
  qt6-websockets-dev qt6-charts-dev qt6-webengine-dev qt6-httpserver-dev
  qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-image-formats-plugins
  qt6-qpa-plugins libqt6sql6-sqlite qt6-translations-l10n
  qtkeychain-qt6-dev qcoro-qt6-dev
  libmpv-dev libqrencode-dev nlohmann-json3-dev libsqlite3-dev sqlite3 libxlsxwriter-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth x11-utils fonts-noto-cjk libgl1-mesa-dri libgl-dev libegl-dev mesa-utils
  dbus dbus-x11 gnome-keyring libsecret-tools
  clang clang-format libfuzzer-14-dev libclang-rt-14-dev mold
  iproute2 util-linux imagemagick
  python3-openpyxl
)

missing=()
if command -v dpkg-query >/dev/null 2>&1; then
  # one dpkg-query call keeps the no-op path around a second
  installed=$(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${PACKAGES[@]}" 2>/dev/null | awk '$2 ~ /^ii/ {print $1}' || true)
  for p in "${PACKAGES[@]}"; do
    grep -qx "$p" <<<"$installed" || missing+=("$p")
  done
else
  echo "setup.sh: dpkg-query not found; install the packages listed in scripts/setup.sh by hand" >&2
  exit 0
fi

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup.sh: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
