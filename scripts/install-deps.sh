#!/usr/bin/env bash
# Installs the Debian packages needed to build, test and run vezorad.
# Runs apt-get as root directly, or through sudo when not root.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  googletest libgtest-dev libbenchmark-dev
  libcurl4-openssl-dev libssl-dev openssl ca-certificates curl
  libcpp-httplib-dev
  libpugixml-dev libxml2-dev
  libgtk-3-dev xvfb xdotool x11-utils imagemagick
  faketime jq strace
  dpkg-dev man-db
  clang libclang-rt-dev
)

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
else
  as_root=(sudo)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -eq 0 ]; then
  echo "install-deps: everything is already installed"
  exit 0
fi
echo "install-deps: installing ${missing[*]}"
"${as_root[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
