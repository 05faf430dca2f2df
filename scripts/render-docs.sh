#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Renders the project's Markdown pages to HTML in OUT_DIR, laid out as in
# the repository, so that every link between the pages holds:
#   OUT_DIR/README.html
#   OUT_DIR/docs/<page>.html, OUT_DIR/docs/screenshots/ (the pictures)
#   OUT_DIR/tools/afip-sim/README.html
# pandoc reads GitHub's Markdown (tables included) and gives each heading
# GitHub's anchor; scripts/docs-links.lua turns links to .md pages into
# links to their .html files. The same Markdown gives the same bytes.
#   scripts/render-docs.sh OUT_DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out=${1:?usage: render-docs.sh OUT_DIR}
command -v pandoc >/dev/null || { echo "render-docs: pandoc is missing (scripts/install-deps.sh)" >&2; exit 1; }

style=$(mktemp "${TMPDIR:-/tmp}/vezorad-docs-style.XXXXXX")
trap 'rm -f "$style"' EXIT
cat >"$style" <<'STYLE'
<style>
body { max-width: 60em; }
table { border-collapse: collapse; margin: 1em 0; }
th, td { border: 1px solid #999; padding: 0.2em 0.5em; vertical-align: top; }
pre { background: #f4f4f4; padding: 0.5em; overflow-x: auto; }
img { max-width: 100%; }
</style>
STYLE

render() {  # SOURCE (relative to the root) TARGET (relative to OUT_DIR)
  local title
  title=$(sed -n '1s/^# *//p' "$root/$1")
  mkdir -p "$(dirname "$out/$2")"
  pandoc --from gfm --to html5 --standalone --metadata pagetitle="${title:-vezorad}" \
    --include-in-header "$style" --lua-filter "$root/scripts/docs-links.lua" \
    --output "$out/$2" "$root/$1"
}

render README.md README.html
for page in "$root"/docs/*.md; do
  name=$(basename "$page" .md)
  render "docs/$name.md" "docs/$name.html"
done
render tools/afip-sim/README.md tools/afip-sim/README.html
mkdir -p "$out/docs/screenshots"
cp "$root"/docs/screenshots/*.png "$out/docs/screenshots/"
