#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when they are missing.
#   bash scripts/install-deps.sh [extra packages...]
set -euo pipefail

packages=(cmake make g++ libgtest-dev libboost-dev libbenchmark-dev libcli11-dev python3 parallel "$@")
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
run_as_root=()
[ "$(id -u)" -ne 0 ] && run_as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${run_as_root[@]}" apt-get update -qq
"${run_as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
