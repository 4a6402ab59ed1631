#!/usr/bin/env bash
# Installs the Debian packages of the lists named on the command line
# (scripts/packages/NAME.txt: run, test, arm64), on Debian 12 or 13. A list
# holds package names, one a line, with comments after #; a name ending in
# :arm64 makes dpkg take arm64 as a foreign architecture first. Runs apt-get
# only when a package is missing; uses sudo when not root.
#
# usage: install-packages.sh LIST...
set -euo pipefail
lists="$(dirname "$0")/packages"

packages=()
for list in "$@"; do
  [ -f "$lists/$list.txt" ] || { echo "install-packages.sh: no list $lists/$list.txt" >&2; exit 2; }
  while read -r package _; do
    [ -n "$package" ] && packages+=("$package")
  done < <(sed 's/#.*//' "$lists/$list.txt")
done

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
for package in "${missing[@]}"; do
  if [[ "$package" == *:arm64 ]] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
    echo "Adding arm64 as a foreign architecture"
    "${sudo[@]}" dpkg --add-architecture arm64
  fi
done
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
