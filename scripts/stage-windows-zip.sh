#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Lays out in STAGE_DIR the text part of the Windows zip, everything but the
# program and the runtime libraries' licenses (scripts/build-windows.sh adds
# those):
#   README-Windows.txt   the Windows guide (packaging/README-Windows.txt)
#   vezorad.ini          the sample settings (config/vezorad.ini)
#   LICENSE.txt          the project's license
#   README.html, docs/*.html, docs/screenshots/, tools/afip-sim/README.html
#                        the pages, rendered from the Markdown
#                        (scripts/render-docs.sh)
# Text files get CR LF, as Notepad and the accounting programs expect.
#   scripts/stage-windows-zip.sh STAGE_DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
stage=${1:?usage: stage-windows-zip.sh STAGE_DIR}
mkdir -p "$stage"
crlf() { sed 's/\r$//; s/$/\r/' "$1" >"$2"; }
crlf "$root/packaging/README-Windows.txt" "$stage/README-Windows.txt"
crlf "$root/config/vezorad.ini" "$stage/vezorad.ini"
crlf "$root/LICENSE" "$stage/LICENSE.txt"
"$root/scripts/render-docs.sh" "$stage"
