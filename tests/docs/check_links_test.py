#!/usr/bin/env python3
"""The link check finds what is broken and nothing else, on small trees.

Usage: tests/docs/check_links_test.py SCRIPTS_DIR
"""
import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../scripts"))
import check_links  # noqa: E402

PAGE = """# Title

## A heading: with `code`, punctuation (and more)

## Twice
## Twice

```sh
# not a heading
[not a link](missing.md)
```

Text with `[code](missing.md)` and an [external](https://example.invalid/x) link.
"""

# name, files of the tree, arguments, the broken links expected (substrings, in order)
CASES = [
    ("a page, a folder and an image resolve", {"README.md": "[p](docs/p.md) [d](docs) ![i](docs/i.png)",
                                              "docs/p.md": "# P", "docs/i.png": ""}, ["README.md"], []),
    ("a missing page", {"README.md": "see [p](docs/q.md)"}, ["README.md"], ["README.md:1: docs/q.md: no such file"]),
    ("a missing image", {"README.md": "\n![i](docs/i.png)"}, ["README.md"], ["README.md:2: docs/i.png: no such file"]),
    ("headings named as the forge names them", {"README.md": "[a](p.md#a-heading-with-code-punctuation-and-more) "
                                                            "[b](p.md#twice) [c](p.md#twice-1) [d](#top)\n# Top",
                                               "p.md": PAGE}, ["README.md"], []),
    ("a missing anchor", {"README.md": "[c](p.md#twice-2)", "p.md": PAGE}, ["README.md"],
     ["README.md:1: p.md#twice-2: no heading #twice-2 in p.md"]),
    ("code is neither heading nor link", {"README.md": "[h](p.md#not-a-heading)", "p.md": PAGE}, ["README.md", "p.md"],
     ["no heading #not-a-heading"]),
    ("an anchor into the same page", {"README.md": "# One\n[x](#two)"}, ["README.md"], ["no heading #two in README.md"]),
    ("an anchor into a file that is not markdown", {"README.md": "[x](a.txt#L1)", "a.txt": ""}, ["README.md"],
     ["an anchor into a file that is not markdown"]),
    ("a reference definition", {"README.md": "[x][y]\n\n[y]: gone.md"}, ["README.md"], ["README.md:3: gone.md"]),
    ("an HTML image", {"README.md": '<img src="gone.png" alt="">'}, ["README.md"], ["gone.png: no such file"]),
    ("an absolute path", {"README.md": "[x](/etc/passwd)"}, ["README.md"], ["an absolute path"]),
    ("a path out of the tree", {"README.md": "[x](../outside.md)"}, ["README.md"], ["outside the repository"]),
    ("another scheme", {"README.md": "[x](file:///etc/passwd)"}, ["README.md"], ["another scheme"]),
    ("a page the index does not link", {"README.md": "[p](docs/p.md)", "docs/p.md": "# P", "docs/q.md": "# Q"},
     ["--index", "README.md", "README.md", "docs"], ["README.md: does not link docs/q.md"]),
]


def run(files, arguments):
    with tempfile.TemporaryDirectory() as top:
        os.makedirs(os.path.join(top, "tree"))
        root = os.path.join(top, "tree")
        with open(os.path.join(top, "outside.md"), "w", encoding="utf-8") as f:
            f.write("# Outside\n")
        for name, text in files.items():
            path = os.path.join(root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        cwd = os.getcwd()
        out = io.StringIO()
        try:
            os.chdir(root)
            with contextlib.redirect_stdout(out):
                status = check_links.main(["--root", root] + arguments)
        finally:
            os.chdir(cwd)
        return status, out.getvalue().splitlines()[:-1]


class CheckLinks(unittest.TestCase):
    def test_cases(self):
        for name, files, arguments, expected in CASES:
            with self.subTest(name):
                status, problems = run(files, arguments)
                self.assertEqual(len(problems), len(expected), problems)
                for problem, wanted in zip(problems, expected):
                    self.assertIn(wanted, problem)
                self.assertEqual(status, 1 if expected else 0)

    def test_a_page_too_large_is_refused(self):
        status, _ = run({"README.md": "x" * (check_links.MAX_MARKDOWN_BYTES + 1)}, ["README.md"])
        self.assertEqual(status, 2)


if __name__ == "__main__":
    unittest.main()
