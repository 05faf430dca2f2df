#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The error reference of docs/integration.md is complete: every text the
# program can show in a box, write as an error-file line (or as the cause of
# the ticket line), write to standard error or to the debug display appears
# in the reference section of the manual. Fails naming each text that does
# not; prints how many texts it checked.
#
# Usage: error_reference_test.sh [repository root] [manual]
#        error_reference_test.sh --list [repository root]   (the texts only)
#
# How the texts are found (bash, awk and iconv only):
#  1. Every C++ file of src/ outside src/platform/ (the platform layer shows
#     the texts it is handed; its console prompts and the system's error
#     words are described by hand) and outside the tests is cut into
#     statements, comments and preprocessor lines dropped, each statement
#     labelled with the function it stands in.
#  2. A statement is a sink when it shows a box or the MG form (PlainBox,
#     WarningBox, StopBox, QuestionBox, ShowBox, ShowCuitForm), writes to the
#     error file (WRITEFILE(..., ...CFILEERROR, ...)), to standard error or
#     to the debug display (WriteStandardError, WriteConsole), hands a
#     failure report to the "Program Error" box (ReportUnexpectedFailure),
#     sets the title of most boxes (CVERSION = ...) or sets the cause of a
#     ticket problem (cause = ..., failed(...)).
#  3. The texts of a sink are its string literals (adjacent literals joined)
#     and, followed as far as they go: the constants k... it names (defined
#     anywhere in the scanned sources as k... = "..." or k... = { "...",
#     ... }), the local variables it names (every statement of the same
#     function that declares, assigns or appends to them), and the
#     text-building functions it calls (a function defined in the sources
#     whose name ends in Line, Lines, Text, Title, Cause or TXT: every
#     statement of its body).
#  4. Each text is cut at its CR LF and LF escapes; every piece, trimmed of
#     blanks, that holds a letter is a fixed part of a user text, and must
#     appear word for word (as UTF-8, the 1252 escapes decoded) between the
#     manual's heading "## 4. Reference of every error line and box text"
#     and the next "## " heading.
# A new text added in the usual way (a literal or constant in a box call or
# an error-file line, a variable or text function feeding one) is caught.
set -euo pipefail

list_only=false
if [ "${1:-}" = "--list" ]; then
  list_only=true
  shift
fi
root=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
doc=${2:-$root/docs/integration.md}
reference_heading='## 4. Reference of every error line and box text'

# Pieces that the extraction finds but that are no user text, with the reason.
excluded=(
  # The name of the element of M's answer that the amount of its result box
  # is read from (ItemValue(digest, "MONTODESDE")), not a text of the box.
  'MONTODESDE'
)

# Step 1: one line per statement, "<file> TAB <function> TAB <statement>".
statements() {
  LC_ALL=C awk '
    { if ($0 ~ /^[ \t]*#/) $0 = ""; src = src $0 "\n" }
    function flush(   s) {
      s = stmt
      sub(/^ +/, "", s); sub(/ +$/, "", s)
      if (s != "") print FILENAME "\t" fn "\t" s
      header = s
      stmt = ""
    }
    END {
      n = length(src); depth = 0; fn = ""; fndepth = 0
      for (i = 1; i <= n; i++) {
        c = substr(src, i, 1)
        if (c == "\"" || c == "\047") {
          # A string or character literal, escapes kept as written.
          q = c; stmt = stmt c
          for (i++; i <= n; i++) {
            c = substr(src, i, 1); stmt = stmt c
            if (c == "\\") { i++; stmt = stmt substr(src, i, 1); continue }
            if (c == q) break
          }
          continue
        }
        if (c == "/" && substr(src, i + 1, 1) == "/") {
          while (i <= n && substr(src, i, 1) != "\n") i++
          stmt = stmt " "
          continue
        }
        if (c == "/" && substr(src, i + 1, 1) == "*") {
          for (i += 2; i <= n && substr(src, i, 2) != "*/"; i++) ;
          i++; stmt = stmt " "
          continue
        }
        if (c == ";") { flush(); continue }
        if (c == "{" && (init > 0 || stmt ~ /= ?$/)) {
          # An initializer stays in its statement: kNames = { "a", "b" }.
          init++; stmt = stmt c
          continue
        }
        if (c == "}" && init > 0) { init--; stmt = stmt c; continue }
        if (c == "{") {
          flush()
          depth++
          if (fn == "" && header ~ /\)[ a-z]*$/ && header !~ /^(if|for|while|switch|else|catch|do|return)[ (]/ &&
              match(header, /[A-Za-z_][A-Za-z0-9_:~]*\(/)) {
            fn = substr(header, RSTART, RLENGTH - 1); sub(/.*::/, "", fn)
            fndepth = depth
          }
          continue
        }
        if (c == "}") {
          flush()
          if (fn != "" && depth == fndepth) fn = ""
          depth--
          continue
        }
        # Outside literals every run of blanks and line ends is one blank.
        if (c == "\n" || c == "\t" || c == "\r") c = " "
        if (c == " " && substr(stmt, length(stmt), 1) == " ") continue
        stmt = stmt c
      }
      flush()
    }' "$1"
}

# Steps 2 and 3: every text of every sink, one per line, escapes as written.
texts() {
  LC_ALL=C awk -F '\t' '
    { nrec++; file[nrec] = $1; func_of[nrec] = $2; st[nrec] = $3
      if ($2 != "") { body[$2] = body[$2] " " nrec }
    }
    # The literal groups of a statement, separated by \034; the rest of the
    # statement (literals blanked) in CODE.
    function literals(s,   out, i, n, c, lit, in_group, q) {
      out = ""; CODE = ""; n = length(s); in_group = 0; lit = ""
      for (i = 1; i <= n; i++) {
        c = substr(s, i, 1)
        if (c == "\"") {
          for (i++; i <= n; i++) {
            c = substr(s, i, 1)
            if (c == "\\") { lit = lit c substr(s, i + 1, 1); i++; continue }
            if (c == "\"") break
            lit = lit c
          }
          in_group = 1; CODE = CODE " \"\" "
          continue
        }
        if (c == "\047") {
          for (i++; i <= n && substr(s, i, 1) != "\047"; i++) if (substr(s, i, 1) == "\\") i++
          CODE = CODE " "
          continue
        }
        if (in_group && c != " ") { out = out lit "\034"; lit = ""; in_group = 0 }
        CODE = CODE c
      }
      if (in_group) out = out lit "\034"
      return out
    }
    function emit(list,   parts, k, m) {
      m = split(list, parts, "\034")
      for (k = 1; k <= m; k++) if (parts[k] != "") print parts[k]
    }
    function resolve(r,   lits, code, rest, id, after, k, m, recs, defs) {
      if (seen[r]++) return
      lits = literals(st[r]); code = CODE
      emit(lits)
      rest = code
      while (match(rest, /[A-Za-z_][A-Za-z0-9_]*/)) {
        id = substr(rest, RSTART, RLENGTH)
        after = substr(rest, RSTART + RLENGTH, 1)
        prev = RSTART > 1 ? substr(rest, RSTART - 1, 1) : " "
        rest = substr(rest, RSTART + RLENGTH)
        if (prev == ".") continue
        if (id ~ /^k[A-Z]/ && (id in constant)) { emit(constant[id]); continue }
        if (after == "(" && id ~ /(Line|Lines|Text|Title|Cause|TXT)$/ && (id in body)) {
          m = split(body[id], recs, " ")
          for (k = 1; k <= m; k++) resolve(recs[k])
          continue
        }
        if (func_of[r] == "") continue
        m = split(body[func_of[r]], recs, " ")
        for (k = 1; k <= m; k++) {
          if (file[recs[k]] != file[r] || recs[k] == r) continue
          if (defines(st[recs[k]], id)) resolve(recs[k])
        }
      }
    }
    function defines(s, id) {
      if (index(s, id) == 0) return 0
      if (s ~ ("^(const |static |constexpr )*(std::string|std::string_view|auto|const char\\*|char\\*) " id "( |=|\\(|\\{|\\[)")) return 1
      if (s ~ ("^" id " ?(=[^=]|\\+=|\\.append\\(|\\.insert\\(|\\.push_back\\()")) return 1
      return 0
    }
    END {
      for (r = 1; r <= nrec; r++) {
        if (match(st[r], /(^|[^A-Za-z0-9_])k[A-Z][A-Za-z0-9_]* = ?\{? ?"/)) {
          name = substr(st[r], RSTART, RLENGTH); sub(/^[^k]*/, "", name); sub(/ .*/, "", name)
          constant[name] = constant[name] literals(st[r])
        }
      }
      for (r = 1; r <= nrec; r++) {
        s = st[r]
        if (s ~ /(^|[^A-Za-z0-9_.])(PlainBox|WarningBox|StopBox|QuestionBox)\(/ ||
            s ~ /\.(ShowBox|ShowCuitForm|WriteStandardError|WriteConsole)\(/ ||
            s ~ /(^|[^A-Za-z0-9_])WRITEFILE\([^,]*, *[A-Za-z_.]*CFILEERROR/ ||
            s ~ /(^|[^A-Za-z0-9_])cause = / ||
            s ~ /(^|[^A-Za-z0-9_])ReportUnexpectedFailure\(/ || s ~ /(^|[^A-Za-z0-9_.])CVERSION = / ||
            s ~ /(^|[^A-Za-z0-9_.])failed\(/) {
          resolve(r)
        }
      }
    }'
}

# Step 4: pieces, decoded, trimmed, with a letter, not excluded, unique.
pieces() {
  LC_ALL=C awk '
    function hex(h,   d, v, k) {
      v = 0
      for (k = 1; k <= length(h); k++) v = v * 16 + index("0123456789abcdef", tolower(substr(h, k, 1))) - 1
      return v
    }
    {
      s = $0; out = ""
      while ((p = index(s, "\\")) > 0) {
        out = out substr(s, 1, p - 1); e = substr(s, p + 1, 1)
        if (e == "x") {
          h = substr(s, p + 2, 2)
          out = out sprintf("%c", hex(h)); s = substr(s, p + 4)
          continue
        }
        if (e == "r") out = out "\r"
        else if (e == "n") out = out "\n"
        else if (e == "t") out = out " "
        else out = out e
        s = substr(s, p + 2)
      }
      out = out s
      gsub(/\r/, "", out)
      m = split(out, parts, "\n")
      for (k = 1; k <= m; k++) {
        t = parts[k]; sub(/^ +/, "", t); sub(/ +$/, "", t)
        if (t ~ /[A-Za-z]/) print t
      }
    }' | iconv -f CP1252 -t UTF-8 | sort -u
}

sources=$(find "$root/src" -path "$root/src/platform" -prune -o \
  -type f \( -name '*.cpp' -o -name '*.h' \) ! -name '*test*' -print | sort)
if [ -z "$sources" ]; then
  echo "no sources under $root/src" >&2
  exit 1
fi
all=$(while IFS= read -r f; do statements "$f"; done <<<"$sources" | texts | pieces)
wanted=$(printf '%s\n' "$all" | grep -vxF -f <(printf '%s\n' "${excluded[@]}") || true)

if $list_only; then
  printf '%s\n' "$wanted"
  exit 0
fi

if [ ! -f "$doc" ]; then
  echo "FAIL: $doc does not exist" >&2
  exit 1
fi
reference=$(awk -v h="$reference_heading" '
  $0 == h { on = 1; next }
  on && /^## / { on = 0 }
  on' "$doc")
if [ -z "$reference" ]; then
  echo "FAIL: $doc has no section \"$reference_heading\"" >&2
  exit 1
fi

count=0
missing=0
while IFS= read -r text; do
  [ -n "$text" ] || continue
  count=$((count + 1))
  if ! grep -qF -- "$text" <<<"$reference"; then
    echo "MISSING from the reference of $doc: $text" >&2
    missing=$((missing + 1))
  fi
done <<<"$wanted"

# The extraction must find the texts it exists for; an empty or tiny list
# means it no longer reads the sources.
if [ "$count" -lt 40 ]; then
  echo "FAIL: only $count texts found in $root/src: the extraction is broken" >&2
  exit 1
fi
if [ "$missing" -gt 0 ]; then
  echo "FAIL: $missing of $count texts missing" >&2
  exit 1
fi
echo "ok: all $count texts of the sources are in the reference of $doc"
