#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs the Debian packages that cross-build vezorad for Windows and run its
# tests under wine: the mingw-w64 C++ compiler with POSIX threads (std::thread
# and std::mutex need them), its headers and binutils, and 64-bit wine.
# Installs only what is missing (scripts/apt-install.sh: as root or through
# sudo, waiting for another apt run's lock, retrying).
set -euo pipefail

packages=(
  g++-mingw-w64-x86-64-posix
  gcc-mingw-w64-x86-64-posix
  mingw-w64-x86-64-dev
  binutils-mingw-w64-x86-64
  wine64
  wine
  googletest
  zip
  unzip
)

source "$(dirname "$0")/apt-install.sh"
install_missing_packages install-windows-deps "${packages[@]}"
