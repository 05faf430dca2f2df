#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the Debian package (cmake --build <build> --target package) and
# checks it as an installation would meet it:
#   - its metadata (dpkg-deb -I): name, the project's version with the
#     packaging's revision (VEZORAD_DEB_REVISION), amd64, runtime
#     dependencies only (openssl, libcurl4, ca-certificates; no -dev
#     package), GTK 3 recommended, /etc/vezorad/vezorad.ini a conffile;
#   - its contents (dpkg-deb -c): the program, its dialog module, the link
#     on the search path, the settings, the manual page, the docs, and
#     nothing else; the settings and the manual page as in the sources;
#   - the program extracted (dpkg-deb -x) into a temporary folder and run
#     from there through /usr/bin/vezorad: ",,," leaves its known error line,
#     /V names the project's version, and M against the local simulator
#     writes tamucae.csv and no error file. The extracted program cannot reach
#     the extracted /etc/vezorad/ (an absolute path); it reads a vezorad.ini
#     written beside its own file (usr/lib/vezorad/), with no VEZORAD_
#     variable set: so the run also proves that the installed program finds
#     the settings beside its file through the link;
#   - its changelog.Debian.gz (the top entry the package's version) and its
#     copyright (machine-readable, Apache-2.0);
#   - every link and anchor of its pages, and the pages its manual page
#     names (tests/docs/check_links.py);
#   - lintian: its report is printed, and any error or warning fails
#     (overrides, each justified, in cmake/debian/lintian-overrides);
#   - a plain `cmake --install` still installs only the program and its module.
# Uses the build folder `build` (BUILD_DIR to change), already configured.
# Any mismatch fails the script with a line naming it.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
build=${BUILD_DIR:-build}
build=$(cd "$build" && pwd)

failures=0
fail() {
  echo "test-package: FAIL: $*" >&2
  failures=$((failures + 1))
}
expect_eq() {  # EXPECTED ACTUAL WHAT
  [[ $1 == "$2" ]] || fail "$3: expected '$1', got '$2'"
}

version=$(sed -n 's/^project(vezorad VERSION \([0-9][0-9.]*\) .*/\1/p' CMakeLists.txt)
[[ -n $version ]] || { echo "test-package: no version in CMakeLists.txt's project()" >&2; exit 1; }
revision=$(sed -n 's/^set(VEZORAD_DEB_REVISION \([0-9][0-9]*\))$/\1/p' cmake/package.cmake)
[[ -n $revision ]] || { echo "test-package: no VEZORAD_DEB_REVISION in cmake/package.cmake" >&2; exit 1; }
deb=$build/vezorad_${version}-${revision}_amd64.deb
rm -f "$build"/vezorad_*.deb
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target package
[[ -f $deb ]] || { echo "test-package: $deb was not made" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vezorad-package.XXXXXX")
sim_pid=
cleanup() {
  # Never fails: the test's own status is the script's.
  if [[ -n $sim_pid ]]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# ---- Metadata.
field() { dpkg-deb -f "$deb" "$1"; }
expect_eq vezorad "$(field Package)" "Package"
expect_eq "$version-$revision" "$(field Version)" "Version"
expect_eq amd64 "$(field Architecture)" "Architecture"
depends=$(field Depends)
echo "test-package: Depends: $depends"
# The names of a Depends or Recommends line, one a line.
names() { sed 's/([^)]*)//g; s/|/,/g' <<<"$1" | tr ',' '\n' | tr -d ' '; }
for package in openssl libcurl4 ca-certificates libc6 libstdc++6; do
  names "$depends" | grep -qxF "$package" || fail "Depends lacks $package: $depends"
done
# Runtime packages only: no development package, and GTK (dialogs only) is
# no dependency.
names "$depends" | grep -q -- '-dev$' && fail "Depends names a development package: $depends"
names "$depends" | grep -q gtk && fail "Depends names GTK: $depends"
names "$(field Recommends)" | grep -qxF libgtk-3-0 || fail "Recommends lacks libgtk-3-0: $(field Recommends)"
expect_eq /etc/vezorad/vezorad.ini "$(dpkg-deb -I "$deb" conffiles)" "conffiles"

# ---- Contents: exactly the expected entries.
{
  echo ./etc/vezorad/vezorad.ini
  echo "./usr/bin/vezorad -> ../lib/vezorad/vezorad"
  echo ./usr/lib/vezorad/vezorad
  echo ./usr/lib/vezorad/vezorad-dialogs-gtk.so
  echo ./usr/share/man/man1/vezorad.1.gz
  echo ./usr/share/lintian/overrides/vezorad
  echo ./usr/share/doc/vezorad/README.md
  echo ./usr/share/doc/vezorad/copyright
  echo ./usr/share/doc/vezorad/changelog.Debian.gz
  for f in docs/*.md docs/screenshots/*; do echo "./usr/share/doc/vezorad/$f"; done
  echo ./usr/share/doc/vezorad/tools/afip-sim/README.md
} | LC_ALL=C sort >"$work/expected-contents"
dpkg-deb -c "$deb" >"$work/listing"
awk '$1 !~ /^d/ { $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' "$work/listing" |
  LC_ALL=C sort >"$work/contents"
if ! diff -u "$work/expected-contents" "$work/contents" >&2; then
  fail "the package's files differ from the expected list (- expected, + in the package)"
fi
grep -q '^-rwxr-xr-x root/root .* \./usr/lib/vezorad/vezorad$' "$work/listing" ||
  fail "the program is not an executable file owned by root"

root=$work/root
dpkg-deb -x "$deb" "$root"
cmp -s config/vezorad.ini "$root/etc/vezorad/vezorad.ini" || fail "/etc/vezorad/vezorad.ini differs from config/vezorad.ini"
# Every link of a shipped page to another file (not a web address, not an
# anchor of the same page) reaches a file the package ships.
docroot=$root/usr/share/doc/vezorad
while IFS= read -r page; do
  while IFS= read -r target; do
    target=${target%%#*}
    [[ -z $target || $target == *://* || $target == mailto:* ]] && continue
    [[ -e $(dirname "$page")/$target ]] || fail "${page#"$docroot"/} links to $target, which the package does not ship"
  done < <(grep -o '](\([^)]*\))' "$page" | sed 's/^](//; s/)$//')
done < <(find "$docroot" -name '*.md')
zcat "$root/usr/share/man/man1/vezorad.1.gz" | cmp -s man/vezorad.1 - || fail "the manual page differs from man/vezorad.1"
# The changelog: compressed without a name or time, its top entry the
# package's version; the copyright file names the project's license.
gzip -9 -n -c cmake/debian/changelog | cmp -s - "$docroot/changelog.Debian.gz" ||
  fail "changelog.Debian.gz is not cmake/debian/changelog compressed with gzip -9n"
expect_eq "$version-$revision" "$(zcat "$docroot/changelog.Debian.gz" | dpkg-parsechangelog -l- -S Version)" \
  "the changelog's top version"
cmp -s cmake/debian/copyright "$docroot/copyright" || fail "copyright differs from cmake/debian/copyright"
grep -qx 'License: Apache-2.0' "$docroot/copyright" || fail "copyright names no Apache-2.0 license"
# Every link and anchor of the pages, and the pages the manual page names.
zcat "$root/usr/share/man/man1/vezorad.1.gz" >"$work/vezorad.1"
links=()
while IFS= read -r page; do links+=(--md "$page"); done < <(find "$docroot" -name '*.md' | LC_ALL=C sort)
python3 tests/docs/check_links.py --root "$docroot" "${links[@]}" --man "$work/vezorad.1" "$docroot" ||
  fail "a link of the package's pages or manual page is broken (above)"
if warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$root/usr/share/man/man1/vezorad.1.gz" 2>&1 >/dev/null) && [[ -z $warnings ]]; then :; else
  fail "the manual page does not render cleanly: $warnings"
fi
for f in "$root/usr/lib/vezorad/vezorad" "$root/usr/lib/vezorad/vezorad-dialogs-gtk.so"; do
  # Nothing of the build folder: no run path, and every library found.
  readelf -d "$f" | grep -Eq 'RPATH|RUNPATH' && fail "${f#"$root"} carries a run path"
  ldd "$f" | grep -q 'not found' && fail "${f#"$root"} needs a library that is not there: $(ldd "$f" | grep 'not found')"
done

# ---- lintian, Debian's package checker: its whole report in the log, the
# overridden findings with their reasons too; an error or a warning that is
# not overridden fails. (lintian's own --fail-on counts the overridden ones
# as soon as they are shown, so the report's lines decide.)
echo "test-package: lintian $(lintian --version | sed 's/^Lintian v//')"
lintian_status=0
lintian --fail-on none --display-info --show-overrides "$deb" >"$work/lintian" 2>&1 || lintian_status=$?
sed 's/^/lintian: /' "$work/lintian"
if [[ $lintian_status != 0 ]]; then
  fail "lintian ended with status $lintian_status"
elif grep -q '^[EW]: ' "$work/lintian"; then
  fail "lintian reports $(grep -c '^E: ' "$work/lintian") error(s) and $(grep -c '^W: ' "$work/lintian") warning(s) (above)"
else
  echo "test-package: lintian reports no error and no warning"
fi

# ---- A plain `cmake --install` (README's install by hand) keeps the program
# and its module side by side and installs nothing of the package's own.
DESTDIR=$work/plain cmake --install "$build" --prefix /opt/vezorad >/dev/null
(cd "$work/plain" && find . ! -type d | LC_ALL=C sort) >"$work/plain-contents"
printf '%s\n' ./opt/vezorad/bin/vezorad ./opt/vezorad/bin/vezorad-dialogs-gtk.so >"$work/plain-expected"
diff -u "$work/plain-expected" "$work/plain-contents" >&2 ||
  fail "cmake --install installs other files than the program and its module (- expected, + installed)"

# ---- The extracted program, run through its link, in a folder of its own.
program=$root/usr/bin/vezorad
for name in $(compgen -e | grep '^VEZORAD_' || true); do unset "$name"; done
unset DEBUG NOVERSIONCHECK
export XDG_RUNTIME_DIR=$work/lock
mkdir -m 700 "$XDG_RUNTIME_DIR"
run() {  # FOLDER PARAMETERS
  (cd "$1" && timeout 120 "$program" "$2" </dev/null >"$1/stdout" 2>"$1/stderr") ||
    fail "the program ended with status $? for $2"
}

# Four empty positions in an empty folder: the default container
# certif.pfx is not there. Its warning box goes to standard error unattended.
mkdir "$work/empty"
printf 'UI=none\n' >"$root/usr/lib/vezorad/vezorad.ini"
run "$work/empty" ",,,"
printf 'FALTA ARCHIVO CERTIFICADO\r\n' >"$work/expected-error"
cmp -s "$work/expected-error" "$work/empty/tamuerro.txt" ||
  fail "',,,' left no error file or another line: $(od -c "$work/empty/tamuerro.txt" 2>&1 | head -3)"
printf '[warning] VEZORAD %s\nFALTA ARCHIVO CERTIFICADO\ncertif.pfx\n\n' "$version" >"$work/expected-stderr"
cmp -s "$work/expected-stderr" "$work/empty/stderr" ||
  fail "standard error of ',,,': $(cat "$work/empty/stderr")"

# /V: the version box, written to standard error unattended.
mkdir "$work/version"
run "$work/version" "/V"
head -n 1 "$work/version/stderr" | grep -qx "\[plain\] VERSION VEZORAD $version  COMPILACION [0-9]\{8\}-[0-9:]\{8\}" ||
  fail "/V did not name version $version: $(head -n 1 "$work/version/stderr")"

# M against the simulator, every setting from the vezorad.ini beside the program.
sim_dir=$work/sim
eval "$(AFIP_SIM_BIN="$build/afip-sim" tools/afip-sim/start-sim.sh --dir "$sim_dir" --no-replay-check)"
sim_pid=$AFIP_SIM_PID
{
  echo "CUIT=$VEZORAD_CUIT"
  echo "WSAA_HOST_TEST=$VEZORAD_WSAA_HOST_TEST"
  echo "WSFECRED_HOST_TEST=$VEZORAD_WSFECRED_HOST_TEST"
  echo "CA_FILE=$VEZORAD_CA_FILE"
  echo "UI=none"
} >"$root/usr/lib/vezorad/vezorad.ini"
cuit=$VEZORAD_CUIT
for name in $(compgen -e | grep '^VEZORAD_' || true); do unset "$name"; done
mkdir "$work/m"
cp "$AFIP_SIM_CERTIFICATE" "$work/m/certif.pfx"
run "$work/m" ",,certif.pfx,S,,,$AFIP_SIM_PASSWORD,M,30222222223,20240521"
if [[ -f $work/m/tamuerro.txt ]]; then
  fail "M left an error file: $(tr -d '\r' <"$work/m/tamuerro.txt")"
fi
if [[ ! -f $work/m/tamucae.csv ]]; then
  fail "M wrote no tamucae.csv"
else
  grep -q "^$cuit,30222222223,[SN],[0-9.]*,20240521"$'\r'"\$" "$work/m/tamucae.csv" ||
    fail "tamucae.csv holds no result line of M: $(tr -d '\r' <"$work/m/tamucae.csv")"
fi
expect_eq "" "$(cat "$work/m/stderr")" "standard error of M"

if [[ $failures -gt 0 ]]; then
  echo "test-package: $failures failure(s)" >&2
  exit 1
fi
echo "test-package: $deb built, checked and run"
