#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs the Debian packages needed to build, test and run vezorad.
# Installs only what is missing (scripts/apt-install.sh: as root or through
# sudo, waiting for another apt run's lock, retrying).
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  googletest libgtest-dev libbenchmark-dev
  libcurl4-openssl-dev libssl-dev openssl ca-certificates curl
  libcpp-httplib-dev
  libpugixml-dev libxml2-dev
  libgtk-3-dev xvfb xdotool x11-utils imagemagick
  faketime jq strace
  nlohmann-json3-dev
  dpkg-dev man-db lintian
  pandoc
  clang libclang-rt-dev
)

source "$(dirname "$0")/apt-install.sh"
install_missing_packages install-deps "${packages[@]}"
