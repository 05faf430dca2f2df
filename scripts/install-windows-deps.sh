#!/usr/bin/env bash
# Installs the Debian packages that cross-build vezorad for Windows and run its
# tests under wine: the mingw-w64 C++ compiler with POSIX threads (std::thread
# and std::mutex need them), its headers and binutils, and 64-bit wine.
# Runs apt-get as root directly, or through sudo when not root. When another
# apt run holds the dpkg lock, waits for it (up to ten minutes) and retries.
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
  echo "install-windows-deps: everything is already installed"
  exit 0
fi

# While another apt or dpkg run holds its lock, apt-get waits for it
# (DPkg::Lock::Timeout, ten minutes); a run that still fails is tried again
# a few times, in case the other run took the lists' lock in between.
apt_options=(-o DPkg::Lock::Timeout=600)
with_retry() {
  local attempt
  for attempt in 1 2 3 4 5; do
    if "$@"; then return 0; fi
    echo "install-windows-deps: '$*' failed (attempt $attempt); retrying in 15 s" >&2
    sleep 15
  done
  return 1
}

echo "install-windows-deps: installing ${missing[*]}"
with_retry "${as_root[@]}" apt-get "${apt_options[@]}" update
with_retry "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get "${apt_options[@]}" install -y --no-install-recommends "${missing[@]}"
