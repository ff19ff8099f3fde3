#!/usr/bin/env python3
"""The grading page's examples are what the tools make of them: each command
is run in a folder of its own holding only its inputs from docs/grading, and
its report and every file it writes must equal the files committed there.

  grading_examples_test.py --encode TOOL --grade GRADER --docs docs/grading
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

TIMEOUT = 120

# (tool, arguments, inputs, the committed report of its standard output or
# None, the committed files it writes)
EXAMPLES = [
    ("grade", ["label.png"], ["label.png"], "label-report.txt", []),
    ("grade", ["label.png", "--map", "label-map.png"], ["label.png"], None, ["label-map.png"]),
    ("grade", ["label.png", "--print-gain", "0.15X", "--print-blur", "0.7", "--margin"], ["label.png"],
     "label-print-report.txt", []),
    ("grade", ["label.png", "--print-gain", "0.15X", "--print-blur", "0.7", "--map", "label-print-map.png",
               "--print-model", "label-print.png", "--margin-plot", "label-margin.svg"], ["label.png"], None,
     ["label-print-map.png", "label-print.png", "label-margin.svg"]),
    ("grade", ["label-damaged.pbm", "--resolution", "300", "--map", "label-damaged-map.png"],
     ["label-damaged.pbm"], "label-damaged-report.txt", ["label-damaged-map.png"]),
    ("grade", ["label-scan.png", "--printer-resolution", "300"], ["label-scan.png"], "label-scan-report.txt", []),
    ("grade", ["label-scan.png", "--printer-resolution", "300", "--save-printer", "label-printer.json"],
     ["label-scan.png"], None, ["label-printer.json"]),
    ("encode", ["-i", "label-message.txt", "--fit", "--width", "2", "--height", "1", "--printer",
                "label-printer.json", "-o", "label-fit.png"], ["label-message.txt", "label-printer.json"],
     "label-fit.txt", ["label-fit.png"]),
    ("grade", ["label-fit.png", "--printer", "label-printer.json", "--margin", "--margin-plot",
               "label-fit-margin.svg"], ["label-fit.png", "label-printer.json"], "label-fit-report.txt",
     ["label-fit-margin.svg"]),
]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def first_difference(made, committed):
    made_lines, committed_lines = made.splitlines(), committed.splitlines()
    for i, (a, b) in enumerate(zip(made_lines, committed_lines)):
        if a != b:
            return "line %d: made %r, committed %r" % (i + 1, a, b)
    return "made %d lines, committed %d" % (len(made_lines), len(committed_lines))


def check(example, tools, docs):
    tool, args, inputs, report, written = example
    shown = " ".join(["pdf417-" + tool] + args)
    problems = []
    with tempfile.TemporaryDirectory() as folder:
        for name in inputs:
            shutil.copyfile(os.path.join(docs, name), os.path.join(folder, name))
        run = subprocess.run([tools[tool]] + args, cwd=folder, capture_output=True, timeout=TIMEOUT)
        if run.returncode != 0:
            return ["%s: exit %d: %s" % (shown, run.returncode, run.stderr.decode(errors="replace").strip())]
        if report is not None and run.stdout != read(os.path.join(docs, report)):
            problems.append("%s: its report is not %s: %s" %
                            (shown, report, first_difference(run.stdout, read(os.path.join(docs, report)))))
        for name in written:
            made = os.path.join(folder, name)
            if not os.path.exists(made):
                problems.append("%s: did not write %s" % (shown, name))
            elif read(made) != read(os.path.join(docs, name)):
                problems.append("%s: wrote a %s that is not the one in docs/grading" % (shown, name))
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--encode", required=True)
    parser.add_argument("--grade", required=True)
    parser.add_argument("--docs", required=True)
    a = parser.parse_args()
    tools = {"encode": a.encode, "grade": a.grade}
    problems = [p for example in EXAMPLES for p in check(example, tools, a.docs)]
    for p in problems:
        print(p, file=sys.stderr)
    print("%d examples, %d problems" % (len(EXAMPLES), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
