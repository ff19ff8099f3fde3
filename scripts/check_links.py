#!/usr/bin/env python3
"""Checks the relative links of markdown files, without the network.

Usage: scripts/check_links.py [--root DIR] [--index FILE] PATH...

PATH is a markdown file or a folder, whose *.md files are checked (not its
subfolders).  Every relative link and image must name a file or folder that
exists inside DIR (default: the current folder), and a #anchor must be a
heading of the markdown file it points into (or of the same file), named as
the forge names them: lower case, punctuation dropped, spaces as hyphens, a
second heading of the same name with -1 and so on.  http, https and mailto
links are counted, never fetched.  With --index, FILE must link every other
markdown file that is checked.

Prints FILE:LINE: and what is wrong for each broken link and exits 1 when
there is one; 2 on a usage error or a file that cannot be read.
"""
import argparse
import os
import re
import sys
import urllib.parse

MAX_MARKDOWN_BYTES = 1 << 20  # far more than any page

FENCE = re.compile(r"^ {0,3}(`{3,}|~{3,})")
ATX_HEADING = re.compile(r"^ {0,3}(#{1,6})(?:[ \t]+(.*?))?(?:[ \t]+#+)?[ \t]*$")
SETEXT_UNDERLINE = re.compile(r"^ {0,3}(=+|-+)[ \t]*$")
CODE_SPAN = re.compile(r"(`+)(.+?)\1")
# [text](destination "title"), ![alt](destination); text may hold one level of brackets.
INLINE_LINK = re.compile(r"!?\[(?:[^\[\]]|\[[^\[\]]*\])*\]\(\s*(<[^>\n]*>|[^\s()<>]*(?:\([^\s()]*\)[^\s()<>]*)*)"
                         r"(?:\s+(?:\"[^\"]*\"|'[^']*'|\([^)]*\)))?\s*\)")
REFERENCE_DEFINITION = re.compile(r"^ {0,3}\[[^\]]+\]:\s*(<[^>]*>|\S+)")
HTML_LINK = re.compile(r"<(?:a|img)\s[^>]*?\b(?:href|src)\s*=\s*\"([^\"]*)\"", re.IGNORECASE)
HTML_ANCHOR = re.compile(r"<[a-z]+\s[^>]*?\b(?:id|name)\s*=\s*\"([^\"]*)\"", re.IGNORECASE)
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")
EXTERNAL_SCHEMES = ("http", "https", "mailto")


class Page:
    """A markdown file as links see it: its lines outside code, and its anchors."""

    def __init__(self, path):
        self.path = path
        self.lines = []  # (line number, text without code)
        self.anchors = set()
        self._read(path)

    def _read(self, path):
        with open(path, "rb") as f:
            data = f.read(MAX_MARKDOWN_BYTES + 1)
        if len(data) > MAX_MARKDOWN_BYTES:
            raise OSError(f"larger than {MAX_MARKDOWN_BYTES} bytes")
        seen = {}
        fence = None
        previous = ""
        for number, line in enumerate(data.decode("utf-8").splitlines(), 1):
            opened = FENCE.match(line)
            if fence is not None:
                if opened and opened.group(1)[0] == fence[0] and len(opened.group(1)) >= len(fence) \
                        and not line.strip().strip(fence[0]):
                    fence = None
                continue
            if opened:
                fence = opened.group(1)
                previous = ""
                continue
            text = CODE_SPAN.sub("", line)
            heading = ATX_HEADING.match(line)
            if heading:
                self._add_heading(heading.group(2) or "", seen)
            elif SETEXT_UNDERLINE.match(line) and previous.strip() and not ATX_HEADING.match(previous) \
                    and "|" not in previous:
                self._add_heading(previous.strip(), seen)
            for anchor in HTML_ANCHOR.findall(text):
                self.anchors.add(anchor)
            self.lines.append((number, text))
            previous = line

    def _add_heading(self, text, seen):
        slug = slugify(text)
        count = seen.get(slug, 0)
        seen[slug] = count + 1
        self.anchors.add(slug if count == 0 else f"{slug}-{count}")

    def links(self):
        for number, text in self.lines:
            for found in INLINE_LINK.finditer(text):
                yield number, found.group(1)
            definition = REFERENCE_DEFINITION.match(text)
            if definition:
                yield number, definition.group(1)
            for found in HTML_LINK.finditer(text):
                yield number, found.group(1)


def slugify(heading):
    """The anchor a forge gives a heading: its text as shown, lower case,
    without punctuation, spaces as hyphens."""
    text = re.sub(r"!?\[((?:[^\[\]]|\[[^\[\]]*\])*)\]\([^)]*\)", r"\1", heading)  # links show their text
    text = re.sub(r"<[^>]+>", "", text)  # inline HTML
    text = text.replace("`", "").replace("*", "")
    text = text.strip().lower()
    text = "".join(c for c in text if c.isalnum() or c in "-_ ")
    return text.replace(" ", "-")


class Checker:
    def __init__(self, root):
        self.root = os.path.realpath(root)
        self.pages = {}
        self.problems = []
        self.checked = 0
        self.external = 0
        self.linked = {}  # page -> the files it links

    def page(self, path):
        path = os.path.realpath(path)
        if path not in self.pages:
            self.pages[path] = Page(path)
        return self.pages[path]

    def check(self, path):
        page = self.page(path)
        targets = self.linked.setdefault(page.path, set())
        for number, destination in page.links():
            problem = self._problem(page, destination, targets)
            if problem:
                shown = os.path.relpath(page.path, self.root)
                self.problems.append(f"{shown}:{number}: {destination}: {problem}")

    def _problem(self, page, destination, targets):
        if destination.startswith("<") and destination.endswith(">"):
            destination = destination[1:-1]
        scheme = SCHEME.match(destination)
        if scheme:
            if scheme.group(0)[:-1].lower() in EXTERNAL_SCHEMES:
                self.external += 1
                return None
            return "a link of another scheme than http, https or mailto"
        self.checked += 1
        part, _, anchor = destination.partition("#")
        part = urllib.parse.unquote(part)
        if part.startswith("/"):
            return "an absolute path, which does not resolve in a clone"
        target = os.path.realpath(os.path.join(os.path.dirname(page.path), part)) if part else page.path
        if target != self.root and not target.startswith(self.root + os.sep):
            return "outside the repository"
        if not os.path.exists(target):
            return "no such file"
        targets.add(target)
        if not anchor:
            return None
        if not target.endswith(".md") or not os.path.isfile(target):
            return "an anchor into a file that is not markdown"
        if urllib.parse.unquote(anchor) not in self.page(target).anchors:
            return f"no heading #{anchor} in {os.path.relpath(target, self.root)}"
        return None

    def check_index(self, index, files):
        index = os.path.realpath(index)
        for path in files:
            path = os.path.realpath(path)
            if path != index and path not in self.linked.get(index, set()):
                self.problems.append(f"{os.path.relpath(index, self.root)}: does not link "
                                     f"{os.path.relpath(path, self.root)}")


def markdown_files(paths):
    files = []
    for path in paths:
        if os.path.isdir(path):
            files += sorted(os.path.join(path, name) for name in os.listdir(path) if name.endswith(".md"))
        else:
            files.append(path)
    return files


def main(argv):
    parser = argparse.ArgumentParser(description="Checks the relative links of markdown files.")
    parser.add_argument("--root", default=".", help="the repository's top folder (default: the current one)")
    parser.add_argument("--index", help="a file that must link every other file checked")
    parser.add_argument("paths", nargs="+", metavar="PATH")
    args = parser.parse_args(argv)
    files = markdown_files(args.paths)
    if args.index and os.path.realpath(args.index) not in map(os.path.realpath, files):
        files.append(args.index)
    checker = Checker(args.root)
    try:
        for path in files:
            checker.check(path)
    except (OSError, UnicodeDecodeError) as e:
        print(f"check_links: {e}", file=sys.stderr)
        return 2
    if args.index:
        checker.check_index(args.index, files)
    for problem in checker.problems:
        print(problem)
    print(f"check_links: {checker.checked} links in {len(files)} files, {len(checker.problems)} broken; "
          f"{checker.external} external links not fetched")
    return 1 if checker.problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
