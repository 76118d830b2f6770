#!/usr/bin/env bash
# Installs the Debian packages the suite needs to build, test and run; only what is missing.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build ccache pkg-config
  qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql qt6-charts-dev libqt6opengl6-dev
  qt6-serialport-dev qt6-translations-l10n libxlsxwriter-dev libzint-dev libsodium-dev
  libgtest-dev libbenchmark-dev zlib1g-dev fonts-noto-cjk postgresql
  libpq-dev libsqlite3-dev dpkg-dev file  # dpkg-dev, file: the Debian package
  sqlite3 util-linux  # the shell and flock: the tests play another program on the same files
  poppler-utils  # pdftotext: the tests read saved PDFs
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
