#!/usr/bin/env bash
# Installs the Debian packages Wavelore needs to build, run and test. Safe to run again.
set -euo pipefail
packages=(
  cmake g++ pkg-config
  qt6-base-dev qt6-svg-dev libjpeg62-turbo-dev libfftw3-dev libpulse-dev
  libgtest-dev libbenchmark-dev
  pulseaudio pulseaudio-utils ghostscript sox fonts-dejavu-core
  clang libclang-rt-dev
  poppler-utils librsvg2-bin
  desktop-file-utils appstream man-db dpkg-dev file
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
