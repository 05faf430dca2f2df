#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Cross-builds the Windows program with mingw-w64 into build-win (or
# $BUILD_DIR): vezorad.exe, the unit tests of the shared libraries, the
# Windows platform's tests and their helper programs. Then packs
# dist/vezorad-windows-x64.zip: vezorad.exe (without debugging symbols), the
# guide README-Windows.txt, a sample vezorad.ini, the pages as HTML, the
# project's license and the licenses of the runtime libraries linked into
# the program (scripts/stage-windows-zip.sh lays out all but the program and
# those licenses); then checks every link of the zip's pages and guide
# (tests/docs/check_links.py). The tools come from
# scripts/install-windows-deps.sh (and pandoc from scripts/install-deps.sh).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build-win}"
jobs="${JOBS:-2}"
triplet=x86_64-w64-mingw32

cmake -S "$root" -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}"
# TARGET=vezorad builds the program alone (everything else is for the
# tests), enough to pack the zip.
cmake --build "$build" -j "$jobs" ${TARGET:+--target "$TARGET"}
echo "build-windows: built in $build"

# The program must need nothing but Windows' own DLLs.
system_dlls='^(ADVAPI32|COMCTL32|CRYPT32|GDI32|KERNEL32|msvcrt|SHELL32|USER32|WINHTTP)\.dll$'
imports=$("$triplet-objdump" -p "$build/vezorad.exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
if echo "$imports" | grep -Eqv "$system_dlls"; then
  echo "build-windows: vezorad.exe imports a DLL that is not Windows' own:" >&2
  echo "$imports" | grep -Ev "$system_dlls" >&2
  exit 1
fi
echo "build-windows: vezorad.exe imports only $(echo $imports)"

# Text files get CR LF, as Notepad and the accounting programs expect.
crlf() { sed 's/\r$//; s/$/\r/' "$1" >"$2"; }

dist="$root/dist"
stage="$build/dist/vezorad-windows-x64"
rm -rf "$stage"
mkdir -p "$stage/LICENSES" "$dist"
"$triplet-strip" -o "$stage/vezorad.exe" "$build/vezorad.exe"
"$root/scripts/stage-windows-zip.sh" "$stage"
# libstdc++ and libgcc (GPL 3 with the GCC Runtime Library Exception), and
# the mingw-w64 runtime with winpthreads.
crlf /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/LICENSES/gcc-runtime-libraries.txt"
crlf /usr/share/common-licenses/GPL-3 "$stage/LICENSES/GPL-3.txt"
crlf /usr/share/doc/mingw-w64-x86-64-dev/copyright "$stage/LICENSES/mingw-w64-runtime-and-winpthreads.txt"
# JSON for Modern C++ (header-only, MIT), which writes the status file.
crlf /usr/share/doc/nlohmann-json3-dev/copyright "$stage/LICENSES/nlohmann-json.txt"
rm -f "$dist/vezorad-windows-x64.zip"
(cd "$build/dist" && zip -q -r -X "$dist/vezorad-windows-x64.zip" vezorad-windows-x64)
echo "build-windows: packed $dist/vezorad-windows-x64.zip"

# Every link of the packed pages and every page the guide names resolve
# inside the zip.
unpacked=$(mktemp -d "${TMPDIR:-/tmp}/vezorad-zip.XXXXXX")
trap 'rm -rf "$unpacked"' EXIT
unzip -q "$dist/vezorad-windows-x64.zip" -d "$unpacked"
top=$unpacked/vezorad-windows-x64
pages=()
while IFS= read -r page; do pages+=(--same-ids "$root/${page%.html}.md" "$top/$page"); done \
  < <(cd "$top" && find . -name '*.html' | sed 's|^\./||' | LC_ALL=C sort)
python3 "$root/tests/docs/check_links.py" --html-tree "$top" "${pages[@]}" \
  --text "$top/README-Windows.txt" "$top"
