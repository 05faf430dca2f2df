#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Checks that every relative link and every #anchor of the shipped pages
resolves.

  --md FILE          a Markdown page: each inline link, image and reference
                     definition outside code (fenced blocks, code spans)
                     that is not a web or mail address must name a file
                     inside --root, and its #anchor a heading of the target
                     page by GitHub's rules (lower case; everything but
                     letters, digits, '_', '-' and blanks dropped; blanks
                     become '-'; a repeated heading gets -1, -2, ...).
  --html-tree DIR    every .html file under DIR: each href and src must name
                     a file inside DIR, and its #anchor an id (or an <a
                     name>) of the target page.
  --same-ids MD HTML a Markdown page and its rendering: the heading ids the
                     renderer gave must be the anchors the Markdown rules
                     above give, so an anchor means the same in both.
  --man FILE DOCDIR  a manual page: every *.md file it names must be in
                     DOCDIR (the package's doc folder) or its docs/ folder,
                     an absolute path under /usr/share/doc/<package>/ in
                     DOCDIR itself.
  --text FILE DIR    a plain-text guide: every page it names by a relative
                     path ending in .html ('\\' or '/' separators) must be
                     in DIR.

Prints one line per broken link and, last, what was checked (pages, links,
anchors per kind); exit status 1 when anything is broken, 2 on bad usage.
"""

import argparse
import html.parser
import os
import re
import sys
import unicodedata
from collections import Counter

FENCE = re.compile(r"^ {0,3}(`{3,}|~{3,})")
CODE_SPAN = re.compile(r"(`+)(.+?)\1")
INLINE_LINK = re.compile(r"!?\[(?:[^\[\]]|\[[^\]]*\])*\]\(\s*<?([^)\s>]*)>?(?:\s+\"[^\"]*\")?\s*\)")
REFERENCE = re.compile(r"^ {0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s+.*)?$")
ATX_HEADING = re.compile(r"^ {0,3}(#{1,6})[ \t]+(.*?)[ \t]*#*[ \t]*$")
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")


class Report:
    def __init__(self):
        self.broken = []
        self.counts = Counter()

    def fail(self, where, text):
        self.broken.append(f"{where}: {text}")

    def count(self, what, n=1):
        self.counts[what] += n


def heading_text_to_plain(text):
    """The text GitHub makes a heading's anchor from: the rendered words,
    without the Markdown marks around them."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", text)  # links, images
    text = CODE_SPAN.sub(lambda m: m.group(2).strip(), text)
    text = re.sub(r"<[^>]+>", "", text)  # inline HTML
    text = re.sub(r"(\*\*|__)(.+?)\1", r"\2", text)
    text = re.sub(r"(?<![\w*])\*(?!\s)(.+?)(?<!\s)\*(?![\w*])", r"\1", text)
    text = re.sub(r"(?<![\w])_(?!\s)(.+?)(?<!\s)_(?![\w])", r"\1", text)
    return text


def github_slug(text):
    plain = heading_text_to_plain(text).strip().lower()
    kept = []
    for c in plain:
        category = unicodedata.category(c)
        if c in "-_ " or category[0] in "LN" or category == "Mn":
            kept.append(c)
    return "".join(kept).replace(" ", "-")


def markdown_lines(path):
    """The page's lines, with fenced blocks blanked and code spans removed,
    so that neither is taken for a link or a heading."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    out = []
    fence = None
    for line in lines:
        m = FENCE.match(line)
        if fence is None and m:
            fence = m.group(1)[0] * len(m.group(1))
            out.append("")
            continue
        if fence is not None:
            if line.strip().startswith(fence) and set(line.strip()) <= {fence[0]}:
                fence = None
            out.append("")
            continue
        out.append(line)
    return out


def markdown_anchors(path, cache={}):
    path = os.path.realpath(path)
    if path not in cache:
        anchors = []
        seen = Counter()
        for line in markdown_lines(path):
            m = ATX_HEADING.match(line)
            if not m:
                continue
            slug = github_slug(m.group(2))
            anchor = slug if seen[slug] == 0 else f"{slug}-{seen[slug]}"
            seen[slug] += 1
            anchors.append(anchor)
        cache[path] = anchors
    return cache[path]


def inside(path, root):
    root = os.path.realpath(root)
    return os.path.realpath(path) == root or os.path.realpath(path).startswith(root + os.sep)


def check_markdown(page, root, report):
    report.count("Markdown pages")
    for number, line in enumerate(markdown_lines(page), 1):
        without_code = CODE_SPAN.sub("", line)
        targets = [m.group(1) for m in INLINE_LINK.finditer(without_code)]
        m = REFERENCE.match(without_code)
        if m:
            targets.append(m.group(1))
        for target in targets:
            where = f"{os.path.relpath(page, root)}:{number}"
            if SCHEME.match(target):
                report.count("web addresses (not followed)")
                continue
            path, _, fragment = target.partition("#")
            file = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
            report.count("Markdown links")
            if not inside(file, root):
                report.fail(where, f"{target}: leaves {root}")
                continue
            if not os.path.exists(file):
                report.fail(where, f"{target}: no file {os.path.relpath(file, root)}")
                continue
            if fragment:
                report.count("Markdown anchors")
                if not file.endswith(".md"):
                    report.fail(where, f"{target}: an anchor into a file that is not a page")
                elif fragment not in markdown_anchors(file):
                    report.fail(where, f"{target}: no heading of {os.path.relpath(file, root)} has the anchor #{fragment}")


class HtmlScan(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.ids = set()
        self.heading_ids = []
        self.links = []

    def handle_starttag(self, tag, attrs):
        values = dict(attrs)
        if values.get("id"):
            self.ids.add(values["id"])
            if re.fullmatch(r"h[1-6]", tag):
                self.heading_ids.append(values["id"])
        if tag == "a" and values.get("name"):
            self.ids.add(values["name"])
        for name in ("href", "src"):
            if values.get(name) is not None:
                self.links.append((self.getpos()[0], values[name]))


def scan_html(path, cache={}):
    path = os.path.realpath(path)
    if path not in cache:
        scan = HtmlScan()
        with open(path, encoding="utf-8") as f:
            scan.feed(f.read())
        cache[path] = scan
    return cache[path]


def check_html_tree(tree, report):
    for folder, _, files in sorted(os.walk(tree)):
        for name in sorted(files):
            if not name.endswith(".html"):
                continue
            page = os.path.join(folder, name)
            report.count("HTML pages")
            for number, target in scan_html(page).links:
                where = f"{os.path.relpath(page, tree)}:{number}"
                if SCHEME.match(target):
                    report.count("web addresses (not followed)")
                    continue
                path, _, fragment = target.partition("#")
                file = os.path.normpath(os.path.join(folder, path)) if path else page
                report.count("HTML links")
                if path.startswith("/") or not inside(file, tree):
                    report.fail(where, f"{target}: leaves the folder")
                    continue
                if not os.path.isfile(file):
                    report.fail(where, f"{target}: no file {os.path.relpath(file, tree)}")
                    continue
                if fragment:
                    report.count("HTML anchors")
                    if not file.endswith(".html"):
                        report.fail(where, f"{target}: an anchor into a file that is not a page")
                    elif fragment not in scan_html(file).ids:
                        report.fail(where, f"{target}: {os.path.relpath(file, tree)} has no id {fragment}")


def check_same_ids(md, rendered, report):
    report.count("pages whose HTML ids were compared")
    expected = markdown_anchors(md)
    if not os.path.isfile(rendered):
        report.fail(md, f"not rendered: no {rendered}")
        return
    got = scan_html(rendered).heading_ids
    if expected != got:
        missing = [a for a in expected if a not in got]
        extra = [a for a in got if a not in expected]
        report.fail(md, f"the rendered headings' ids differ from GitHub's anchors: "
                        f"not rendered {missing}, rendered only {extra}")


def check_man(page, docdir, report):
    report.count("manual pages")
    with open(page, encoding="utf-8") as f:
        text = f.read().replace("\\%", "").replace("\\-", "-")
    package_doc = re.compile(r"/usr/share/doc/[^/\s]+/")
    for number, line in enumerate(text.split("\n"), 1):
        for name in re.findall(r"[\w./-]*\w\.md\b", line):
            report.count("manual page references")
            where = f"{os.path.basename(page)}:{number}"
            if name.startswith("/"):
                if not package_doc.match(name):
                    report.fail(where, f"{name}: not in the package's doc folder")
                    continue
                candidates = [os.path.join(docdir, package_doc.sub("", name))]
            else:
                candidates = [os.path.join(docdir, name), os.path.join(docdir, "docs", name)]
            if not any(os.path.isfile(c) for c in candidates):
                report.fail(where, f"{name}: not in {docdir}")


def check_text(guide, tree, report):
    report.count("text guides")
    with open(guide, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for number, line in enumerate(lines, 1):
        for name in re.findall(r"(?<![\w:\\/.-])((?:[\w.-]+[\\/])*[\w.-]+\.html)\b", line):
            report.count("text guide references")
            if not os.path.isfile(os.path.join(tree, name.replace("\\", "/"))):
                report.fail(f"{os.path.basename(guide)}:{number}", f"{name}: not in {tree}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", help="the folder Markdown links must stay in")
    parser.add_argument("--md", action="append", default=[])
    parser.add_argument("--html-tree", action="append", default=[])
    parser.add_argument("--same-ids", action="append", nargs=2, default=[], metavar=("MD", "HTML"))
    parser.add_argument("--man", action="append", nargs=2, default=[], metavar=("FILE", "DOCDIR"))
    parser.add_argument("--text", action="append", nargs=2, default=[], metavar=("FILE", "DIR"))
    args = parser.parse_args()
    if args.md and not args.root:
        parser.error("--md needs --root")

    report = Report()
    for page in args.md:
        check_markdown(page, args.root, report)
    for tree in args.html_tree:
        check_html_tree(tree, report)
    for md, rendered in args.same_ids:
        check_same_ids(md, rendered, report)
    for page, docdir in args.man:
        check_man(page, docdir, report)
    for guide, tree in args.text:
        check_text(guide, tree, report)

    for line in report.broken:
        print(f"check-links: BROKEN {line}")
    checked = ", ".join(f"{n} {what}" for what, n in report.counts.items())
    print(f"check-links: checked {checked or 'nothing'}; {len(report.broken)} broken")
    return 1 if report.broken else 0


if __name__ == "__main__":
    sys.exit(main())
