#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The texts docs/troubleshooting.md and docs/certificates.md quote as the
# program's are the program's: every text in double quotes (outside code),
# cut at its placeholders ("<path>", "…"), must stand in the program's
# sources, in the simulator's (WSAA's and WSFECRED's words as it plays them),
# or in the word-for-word expectations of the program's own tests (texts
# put together at run time, such as a path after its words, and the words
# of libcurl and openssl that the tests have seen the program write).
# Sources are read as the compiler does: adjacent string literals joined,
# "\xNN" escapes as the Windows-1252 characters they stand for. A quote the
# program no longer writes makes this test fail; so does a page that quotes
# nothing, so that a broken reader is seen.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
command -v perl >/dev/null || { echo "FAIL: perl is required" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ---- The corpus: every source and test file, as UTF-8: string literals
# joined where the compiler joins them, "\xNN" (and the octal escapes of
# shell printf) as the Windows-1252 character, escaped line breaks as line
# breaks; the rest as it stands (shell tests hold their texts unquoted).
{
  find "$repo/src" "$repo/tools/afip-sim" \( -name '*.cpp' -o -name '*.h' -o -name '*.sh' \) -print0
  find "$repo/tests/e2e" -name '*.sh' ! -name "$(basename "${BASH_SOURCE[0]}")" -print0
} | xargs -0 perl -0777 -ne '
  s/"\s*\n?\s*"//g;
  sub cp1252 { my $c = chr($_[0]); utf8::encode($c); $c }
  s/\\x([89A-Fa-f][0-9A-Fa-f])/cp1252(hex($1))/ge;
  s/\\([23][0-7]{2})/cp1252(oct($1))/ge;
  s/\\r\\n|\\n|\\r/\n/g;
  s/\\"/"/g;
  print; print "\n"' >"$work/corpus"

# ---- The quotes of the pages.
quotes() {  # FILE: one quoted text a line
  awk 'BEGIN { RS = "" }
    {
      # Fenced and indented code is quoted output, not prose.
      if ($0 ~ /^```/ || $0 ~ /^    /) next
      gsub(/\n/, " ")
      gsub(/`[^`]*`/, "")
      while (match($0, /"[^"]+"/)) {
        print substr($0, RSTART + 1, RLENGTH - 2)
        $0 = substr($0, RSTART + RLENGTH)
      }
    }' "$1"
}

for page in docs/troubleshooting.md docs/certificates.md; do
  count=0
  while IFS= read -r quote; do
    count=$((count + 1))
    # Placeholders cut a quote into the parts the program writes as they are.
    # So does " - ", where the program joins a line's parts (a cause after
    # its words, a description after its code).
    parts=$(sed -e 's/<[^>]*>/\n/g' -e 's/…/\n/g' -e 's/ - /\n/g' <<<"$quote")
    while IFS= read -r part; do
      part=$(sed -e 's/^ *//' -e 's/ *$//' <<<"$part")
      [[ ${#part} -ge 3 ]] || continue
      grep -qF -- "$part" "$work/corpus" || fail "$page: \"$part\" (in \"$quote\") is not a text of the program"
    done <<<"$parts"
  done < <(quotes "$repo/$page")
  ((count > 0)) || fail "$page: no quoted text found"
  echo "$page: $count quoted texts"
done

if ((failures > 0)); then
  echo "$failures quoted text(s) not found" >&2
  exit 1
fi
echo "troubleshooting texts: every quoted text is the program's"
