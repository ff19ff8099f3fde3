#!/usr/bin/env python3
"""Every pdf417-encode example that the docs and the man page show, run as
shown, each in a folder of its own: it exits as its comment says (0 unless
the comment says that it fails), and every image it writes passes
pdf417-grade's practice checks. An image written into docs/ must be the
file committed there, so that the pictures stay what their command makes.

  examples_practice_test.py --encode TOOL --grade GRADER --plugin PLUGIN --man PAGE --root TREE PAGE.md...
"""
import argparse
import glob
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

IMAGE_SUFFIXES = (".png", ".pbm")
GRADED_PER_COMMAND = 2  # the first and last of a batch: a thousand are the same settings a thousand times
TIMEOUT = 60


def markdown_commands(path):
    """The lines of the page's sh blocks that run the tool ($T), with their
    continuation lines joined."""
    commands, block, pending = [], False, ""
    with open(path, encoding="utf-8") as page:
        for line in page:
            line = line.rstrip("\n")
            if line.startswith("```"):
                block = line == "```sh"
                continue
            if not block:
                continue
            if pending or "$T " in line:
                if line.endswith("\\"):
                    pending += line[:-1]
                    continue
                commands.append(pending + line)
                pending = ""
    return commands


def man_commands(path):
    """The man page's example lines, its escapes undone."""
    with open(path, encoding="utf-8") as page:
        text = page.read()
    commands = []
    for block in re.findall(r"^\.EX\n(.*?)^\.EE$", text, re.M | re.S):
        for line in block.splitlines():
            line = line.replace("\\-", "-").replace("\\e", "\\").replace("\\(aq", "'")
            if line.startswith("pdf417-encode "):
                commands.append(line)
    return commands


def expects_failure(command):
    _, _, comment = command.partition(" # ")
    return "fails" in comment


def written_images(command):
    """The image files the command names: -o, a redirection of -o -, and a
    batch's pattern (as a glob)."""
    words = shlex.split(command, comments=True)
    images, batch, pattern = [], False, None
    for i, word in enumerate(words):
        following = words[i + 1] if i + 1 < len(words) else ""
        if word in ("-o", "--output", ">"):
            images.append(following)
        elif word.startswith("--output="):
            images.append(word.split("=", 1)[1])
        elif word == "--batch":
            batch = True
        elif word == "--output-pattern":
            pattern = following
    if batch:
        images.append(re.sub(r"%0?4?d", "*", pattern or "pdf417-%04d.png"))
    return [name for name in images if name.endswith(IMAGE_SUFFIXES)]


def fixtures(folder, plugin, root):
    with open(os.path.join(folder, "ticket.bin"), "wb") as f:
        f.write(b"TICKET\x00\x01 0042\xff")
    with open(os.path.join(folder, "labels.txt"), "w", encoding="ascii") as f:
        f.write("Label one\nLabel two 0123456789\nLABEL THREE\n")
    os.makedirs(os.path.join(folder, "out"))
    os.makedirs(os.path.join(folder, "docs"))
    os.symlink(plugin, os.path.join(folder, os.path.basename(plugin)))
    # The printer the examples name: the one the grading page measured.
    shutil.copyfile(os.path.join(root, "docs", "grading", "label-printer.json"), os.path.join(folder, "printer.json"))


def practice_failures(grader, image):
    run = subprocess.run([grader, image, "--json"], capture_output=True, timeout=TIMEOUT, check=False)
    try:
        report = json.loads(run.stdout)
    except ValueError:
        return [f"pdf417-grade gave no report: {run.stderr.decode(errors='replace').strip()}"]
    if not report.get("found"):
        return [f"no symbol found: {report.get('problem')}"]
    return [f"{p['name']}: {p['measured']}" for p in report["practice"] if not p["ok"]]


def check(command, args, bin_dir):
    """What is wrong with one example, as lines; none when it holds."""
    with tempfile.TemporaryDirectory(prefix="pdf417-example-") as folder:
        fixtures(folder, args.plugin, args.root)
        env = dict(os.environ, T=args.encode, PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""))
        run = subprocess.run(["/bin/sh", "-c", command], cwd=folder, env=env, capture_output=True,
                             timeout=TIMEOUT, check=False)
        problems = []
        if (run.returncode != 0) != expects_failure(command):
            problems.append(f"exit {run.returncode}: {run.stderr.decode(errors='replace').strip()}")
        for name in written_images(command):
            found = sorted(glob.glob(os.path.join(folder, name)))
            if not found and expects_failure(command):
                # An image that fails a check is kept beside its target.
                stem, suffix = os.path.splitext(name)
                found = glob.glob(os.path.join(folder, f"{stem}{suffix}.unverified{suffix}"))
            if not found:
                problems.append(f"wrote no {name}")
            for image in found if len(found) <= GRADED_PER_COMMAND else [found[0], found[-1]]:
                problems += [f"{os.path.relpath(image, folder)}: {p}" for p in practice_failures(args.grade, image)]
            if name.startswith("docs/") and found:
                with open(found[0], "rb") as made, open(os.path.join(args.root, name), "rb") as kept:
                    if made.read() != kept.read():
                        problems.append(f"{name} in the tree is not what this command makes: run it again")
        return problems


def program(bin_dir, name, path, emulator):
    """The program as the examples call it, by name on PATH: itself, or a
    script that starts it under a cross build's emulator."""
    called = os.path.join(bin_dir, name)
    if not emulator:
        os.symlink(path, called)
        return called
    with open(called, "w", encoding="utf-8") as f:
        f.write(f"#!/bin/sh\nexec {emulator} {shlex.quote(path)} \"$@\"\n")
    os.chmod(called, 0o755)
    return called


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--encode", required=True)
    parser.add_argument("--grade", required=True)
    parser.add_argument("--plugin", required=True)
    parser.add_argument("--man", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--emulator", default="", help="what a cross build's programs run under, as shell words")
    parser.add_argument("pages", nargs="+")
    args = parser.parse_args()
    commands = [c for page in args.pages for c in markdown_commands(page)] + man_commands(args.man)
    if len(commands) < 20:
        print(f"found only {len(commands)} examples: has the pages' form changed?")
        return 1
    with tempfile.TemporaryDirectory(prefix="pdf417-example-bin-") as bin_dir:
        args.encode = program(bin_dir, "pdf417-encode", args.encode, args.emulator)
        args.grade = program(bin_dir, "pdf417-grade", args.grade, args.emulator)
        failed = 0
        for command in commands:
            problems = check(command, args, bin_dir)
            if problems:
                failed += 1
                print(f"FAIL {command}\n  " + "\n  ".join(problems))
    print(f"{len(commands) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
