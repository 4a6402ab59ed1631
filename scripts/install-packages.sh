#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need.
# Runs apt-get only when a package is missing; uses sudo when not root.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins
  libgtest-dev
  xvfb xdotool imagemagick desktop-file-utils fonts-dejavu-core
  python3-ezdxf
  clang-14 libclang-rt-14-dev clang-format-14
  dpkg-dev lintian appstream appstream-compose file librsvg2-bin devscripts x11-utils
  dbus-daemon dbus-bin at-spi2-core python3-pyatspi
  strace acl attr e2fsprogs bindfs
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
