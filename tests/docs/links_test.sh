#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Every relative link and #anchor of everything shipped resolves
# (tests/docs/check_links.py):
#   - the Markdown pages of the repository: README.md, docs/*.md,
#     tools/afip-sim/README.md;
#   - the Windows zip's pages and guide: dist/vezorad-windows-x64.zip
#     unpacked when it is there, else the zip's text part laid out as
#     scripts/build-windows.sh lays it out (scripts/stage-windows-zip.sh):
#     each HTML link and anchor, each rendered page's heading ids against
#     its Markdown's, each page README-Windows.txt names;
#   - the Debian package's doc folder as the package installs it (the
#     component `deb` installed from BUILD_DIR into a temporary root): its
#     Markdown pages, and the pages the manual page names.
# Prints what it checked, with counts.
#   links_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$(cd "${1:?usage: links_test.sh SOURCE_DIR BUILD_DIR}" && pwd)
build_dir=$(cd "${2:?usage: links_test.sh SOURCE_DIR BUILD_DIR}" && pwd)
check=$source_dir/tests/docs/check_links.py
work=$(mktemp -d "${TMPDIR:-/tmp}/vezorad-links.XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0

echo "links_test: the repository's pages"
args=()
for page in "$source_dir"/README.md "$source_dir"/docs/*.md "$source_dir"/tools/afip-sim/README.md; do
  args+=(--md "$page")
done
(cd "$source_dir" && python3 "$check" --root "$source_dir" "${args[@]}") || status=1

zip=$source_dir/dist/vezorad-windows-x64.zip
if [[ -f $zip ]]; then
  echo "links_test: the Windows zip $zip"
  unzip -q "$zip" -d "$work/zip"
  top=$work/zip/vezorad-windows-x64
else
  echo "links_test: the Windows zip's pages and guide, laid out as build-windows.sh does (no $zip)"
  top=$work/zip
  "$source_dir/scripts/stage-windows-zip.sh" "$top" >/dev/null
fi
args=()
while IFS= read -r page; do
  args+=(--same-ids "$source_dir/${page%.html}.md" "$top/$page")
done < <(cd "$top" && find . -name '*.html' | sed 's|^\./||' | LC_ALL=C sort)
python3 "$check" --html-tree "$top" "${args[@]}" --text "$top/README-Windows.txt" "$top" || status=1

echo "links_test: the Debian package's doc folder and manual page"
DESTDIR=$work/deb cmake --install "$build_dir" --component deb --prefix /usr >/dev/null
docdir=$work/deb/usr/share/doc/vezorad
args=()
while IFS= read -r page; do args+=(--md "$page"); done < <(find "$docdir" -name '*.md' | LC_ALL=C sort)
[[ ${#args[@]} -gt 0 ]] || { echo "links_test: the package installs no page in $docdir" >&2; exit 1; }
zcat "$work/deb/usr/share/man/man1/vezorad.1.gz" >"$work/vezorad.1"
python3 "$check" --root "$docdir" "${args[@]}" --man "$work/vezorad.1" "$docdir" || status=1
exit $status
