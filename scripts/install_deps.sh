#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build, run and test the application.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git python3 curl jq python3-scapy tzdata
  libdlt-dev dlt-daemon dlt-tools
  nlohmann-json3-dev uuid-dev libboost-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang clang-format libclang-rt-14-dev lld
  tshark
)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
