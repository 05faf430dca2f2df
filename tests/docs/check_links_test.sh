#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The link checker finds every kind of broken link it is meant to find, and
# nothing else: tests/docs/links-fixture holds pages with good links of each
# kind (anchors of repeated and marked-up headings, ids and <a name>, links
# within a page, web addresses, code that looks like a link) and one broken
# link of each kind; the checker must name exactly the broken ones, with
# their line, and fail. Then the fixture's page rendered by pandoc (the
# renderer of the Windows zip) gives its headings the ids the checker's
# GitHub rules give, and a page whose ids differ is named.
#   check_links_test.sh SOURCE_DIR
set -euo pipefail
here=${1:?usage: check_links_test.sh SOURCE_DIR}/tests/docs
fixture=$here/links-fixture
work=$(mktemp -d "${TMPDIR:-/tmp}/vezorad-links-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "check_links_test: FAIL: $*" >&2; failures=$((failures + 1)); }

cat >"$work/expected" <<'EXPECTED'
check-links: BROKEN README.md:7: docs/missing.md: no file docs/missing.md
check-links: BROKEN README.md:7: docs/a.md#nope: no heading of docs/a.md has the anchor #nope
check-links: BROKEN README.md:8: docs/pic.png: no file docs/pic.png
check-links: BROKEN README.md:8: ../outside.md: leaves .
check-links: BROKEN README.md:9: docs/a.md#same-2: no heading of docs/a.md has the anchor #same-2
check-links: BROKEN README.md:17: docs/gone.md: no file docs/gone.md
check-links: BROKEN docs/a.md:11: ../README.md#a: no heading of README.md has the anchor #a
check-links: BROKEN index.html:4: docs/a.html#elsewhere: docs/a.html has no id elsewhere
check-links: BROKEN index.html:5: docs/b.html: no file docs/b.html
check-links: BROKEN index.html:6: #bottom: index.html has no id bottom
check-links: BROKEN index.html:7: docs/pic.png: no file docs/pic.png
check-links: BROKEN index.html:7: ../x.html: leaves the folder
check-links: BROKEN docs/a.md: the rendered headings' ids differ from GitHub's anchors: not rendered ['a', 'section-two', 'same', 'same-1', 'code-and-emphasis-ñandú'], rendered only ['here']
check-links: BROKEN fixture.1:6: c.md: not in .
check-links: BROKEN fixture.1:7: /usr/share/other/d.md: not in the package's doc folder
check-links: BROKEN guide.txt:3: docs/b.html: not in zip
check-links: checked 2 Markdown pages, 12 Markdown links, 8 Markdown anchors, 3 web addresses (not followed), 2 HTML pages, 9 HTML links, 6 HTML anchors, 1 pages whose HTML ids were compared, 1 manual pages, 4 manual page references, 1 text guides, 3 text guide references; 16 broken
EXPECTED
status=0
(cd "$fixture" && python3 "$here/check_links.py" --root . --md README.md --md docs/a.md \
   --html-tree zip --same-ids docs/a.md zip/docs/a.html --man fixture.1 . \
   --text guide.txt zip) >"$work/output" || status=$?
[[ $status == 1 ]] || fail "the checker ended with $status on broken links, not 1"
diff -u "$work/expected" "$work/output" >&2 || fail "the checker's report differs (- expected, + reported)"

# The fixture's page as the zip's renderer makes it: the same anchors.
mkdir -p "$work/docs"
pandoc --from gfm --to html5 --output "$work/docs/a.html" "$fixture/docs/a.md"
python3 "$here/check_links.py" --same-ids "$fixture/docs/a.md" "$work/docs/a.html" >"$work/same" ||
  fail "pandoc's ids differ from the GitHub anchors: $(cat "$work/same")"
grep -qx 'check-links: checked 1 pages whose HTML ids were compared; 0 broken' "$work/same" ||
  fail "the comparison of rendered ids said: $(cat "$work/same")"

# The same page with its one broken anchor mended passes.
mkdir -p "$work/ok/docs"
cp "$fixture/README.md" "$work/ok/"
sed 's|(../README.md#a)|(../README.md#fixture)|' "$fixture/docs/a.md" >"$work/ok/docs/a.md"
status=0
python3 "$here/check_links.py" --root "$work/ok" --md "$work/ok/docs/a.md" >"$work/good" || status=$?
[[ $status == 0 ]] || fail "a page whose links all hold failed: $(cat "$work/good")"
grep -qx 'check-links: checked 1 Markdown pages, 2 Markdown links, 2 Markdown anchors; 0 broken' "$work/good" ||
  fail "the good page's report: $(cat "$work/good")"

if [[ $failures -gt 0 ]]; then
  echo "check_links_test: $failures failure(s)" >&2
  exit 1
fi
echo "check_links_test: every broken link of the fixture named, good links passed"
