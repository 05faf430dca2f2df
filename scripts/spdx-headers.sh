#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Every source file of the project (C++ sources and headers, their CMake
# templates, CMake files, shell and Python scripts under src/, tests/,
# tools/, bench/, scripts/ and .ci/) names its license on its first line, or
# on its second after a "#!" line:
#   // SPDX-License-Identifier: Apache-2.0     (C++, resource templates)
#   # SPDX-License-Identifier: Apache-2.0      (CMake, shell, Python)
# Data files (XML samples, corpora, certificates, WSDLs) carry none.
#
#   scripts/spdx-headers.sh          adds the line where it is missing
#   scripts/spdx-headers.sh --check  only lists the files without it; exit 1
#                                    when there is one
set -euo pipefail
cd "$(dirname "$0")/.."
check=false
[[ ${1:-} == --check ]] && check=true

tag='SPDX-License-Identifier: Apache-2.0'
missing=0
checked=0
while IFS= read -r file; do
  case $file in
    *.cpp | *.h | *.cpp.in | *.rc.in) line="// $tag" ;;
    *.sh | *.py | *.cmake | */CMakeLists.txt | .ci/run) line="# $tag" ;;
    *) continue ;;
  esac
  checked=$((checked + 1))
  first=$(head -n 1 "$file")
  if [[ $first == '#!'* ]]; then
    at=2
  else
    at=1
  fi
  [[ $(sed -n "${at}p" "$file") == "$line" ]] && continue
  missing=$((missing + 1))
  if $check; then
    echo "spdx-headers: $file: line $at is not '$line'"
    continue
  fi
  if [[ $at == 2 ]]; then
    { printf '%s\n%s\n' "$first" "$line"; tail -n +2 "$file"; } >"$file.spdx"
  else
    { printf '%s\n' "$line"; cat "$file"; } >"$file.spdx"
  fi
  chmod --reference="$file" "$file.spdx"
  mv "$file.spdx" "$file"
done < <(git ls-files src tests tools bench scripts .ci | grep -v -e '^tests/data/' -e '^tests/fuzz/corpus/')

if $check; then
  echo "spdx-headers: $checked source files checked, $missing without the license line"
  [[ $missing == 0 ]]
else
  echo "spdx-headers: $checked source files checked, the license line added to $missing"
fi
