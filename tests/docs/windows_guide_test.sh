#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The Windows guide (packaging/README-Windows.txt) keeps up with the program:
#   - its settings table names every key of the sample settings file
#     (config/vezorad.ini, which the unit tests hold to the keys the program
#     reads), and no key the program does not read;
#   - its table of WinHTTP errors has a row for every error the Windows HTTP
#     client has words of its own for (KnownWinHttpWords in
#     src/platform/win32/winhttp_client.cpp), under its number (from
#     mingw-w64's winhttp.h) and with the same words.
#   windows_guide_test.sh SOURCE_DIR [WINHTTP_H]
set -euo pipefail
source_dir=${1:?usage: windows_guide_test.sh SOURCE_DIR [WINHTTP_H]}
header=${2:-/usr/share/mingw-w64/include/winhttp.h}
guide=$source_dir/packaging/README-Windows.txt
failures=0
fail() { echo "windows_guide_test: FAIL: $*" >&2; failures=$((failures + 1)); }

# The settings table: the lines between its heading and the first empty line.
table=$(awk '/^  key  +default  +meaning$/ { on = 1; next } on && /^$/ { exit } on' "$guide")
[[ -n $table ]] || fail "no settings table in $guide"
sample_keys=$(sed -n 's/^;\{0,1\}\([A-Z_][A-Z_]*\)=.*/\1/p' "$source_dir/config/vezorad.ini" | LC_ALL=C sort -u)
guide_keys=$(sed -n 's/^  \([A-Z_][A-Z_]*\)  .*/\1/p' <<<"$table" | LC_ALL=C sort -u)
if [[ $sample_keys != "$guide_keys" ]]; then
  fail "the guide's settings differ from config/vezorad.ini's keys (- sample, + guide):
$(diff <(echo "$sample_keys") <(echo "$guide_keys") || true)"
fi
echo "windows_guide_test: $(wc -l <<<"$sample_keys") settings in the guide's table"

# The WinHTTP errors the client names in words of its own.
[[ -f $header ]] || { echo "windows_guide_test: no $header (scripts/install-windows-deps.sh)" >&2; exit 1; }
base=$(sed -n 's/^#define WINHTTP_ERROR_BASE  *\([0-9]*\).*/\1/p' "$header")
checked=0
while IFS='|' read -r name words; do
  offset=$(sed -n "s/^#define $name  *(WINHTTP_ERROR_BASE + \([0-9]*\)).*/\1/p" "$header")
  [[ -n $offset ]] || { fail "$name is not in $header"; continue; }
  number=$((base + offset))
  grep -qxF "  $number  $words." "$guide" ||
    fail "no row '  $number  $words.' in the guide's WinHTTP table"
  checked=$((checked + 1))
done < <(tr '\n' ' ' <"$source_dir/src/platform/win32/winhttp_client.cpp" |
           grep -o 'KnownWinHttpWords(unsigned long error) {.*default: return nullptr;' |
           grep -oE '(case ERROR_WINHTTP_[A-Z_]+: *)+return *"[^"]*"' |
           sed -E 's/^(case (ERROR_WINHTTP_[A-Z_]+): *)+return *"([^"]*)"$/\2|\3/')
[[ $checked -gt 0 ]] || fail "no WinHTTP error read from winhttp_client.cpp"
if [[ $failures -gt 0 ]]; then
  echo "windows_guide_test: $failures failure(s)" >&2
  exit 1
fi
echo "windows_guide_test: $checked WinHTTP errors in the guide's table with the program's words"
