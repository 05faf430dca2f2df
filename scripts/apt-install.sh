# SPDX-License-Identifier: Apache-2.0
# Sourced by the install scripts:
#   install_missing_packages TAG PACKAGE...
# installs those of the Debian packages that are not installed yet (apt-get
# update first), as root directly or through sudo, without recommended
# packages. When another apt run holds the dpkg lock, waits for it (up to
# ten minutes); a failed apt-get is retried four times, 15 s apart. TAG
# names the caller in its messages.
install_missing_packages() {
  local tag=$1
  shift
  local as_root=() missing=() p attempt
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ "${#missing[@]}" -eq 0 ]; then
    echo "$tag: everything is already installed"
    return 0
  fi
  echo "$tag: installing ${missing[*]}"
  local apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
  for attempt in 1 2 3 4 5; do
    "${apt[@]}" update && break
    [ "$attempt" -lt 5 ] || return 1
    echo "$tag: apt-get update failed (attempt $attempt); retrying in 15 s" >&2
    sleep 15
  done
  for attempt in 1 2 3 4 5; do
    "${apt[@]}" install -y --no-install-recommends "${missing[@]}" && return 0
    [ "$attempt" -lt 5 ] || return 1
    echo "$tag: apt-get install failed (attempt $attempt); retrying in 15 s" >&2
    sleep 15
  done
}
