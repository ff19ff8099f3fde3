#!/usr/bin/env python3
"""The Windows tools, run under Wine, against the Linux tools: for every
request of the tables below both are run alike, each in a folder of its own
with the same input files, and must give the same exit status, the same
standard output and error, and the same files, byte for byte.

  same_as_linux.py --wine WINE --windows-encode EXE --windows-grade EXE
                   --linux-build DIR --work DIR
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

# Wine hands a Windows program its arguments as UTF-16 taken from the
# locale's encoding; the messages and names below are UTF-8.
LOCALE = {"LC_ALL": "C.UTF-8", "LANG": "C.UTF-8"}
TIMEOUT = 120
# A leftover is swept once it is a second old.
LEFTOVER_AGE = 1.2

LONG_NUMBER = "".join(str(i % 10) for i in range(600))
BATCH = "first line\nsecond, with a comma\r\n\nGr\u00fc\u00dfe aus Z\u00fcrich\nlast without a line end"

# A hidden name of the tools' form whose process has ended (no process has
# this id on either system), and one of another form that is never removed.
LEFTOVER = ".swept.png.pdf417-tmp-999999-AbC123"
NOT_OURS = ".swept.png.pdf417-tmp-999999-AbC12"

# (name, arguments, standard input, input files) of pdf417-encode.
ENCODE = [
    ("png", ["Hello, PDF417", "-o", "hello.png"], None, {}),
    ("pbm at level 5", ["Gr\u00fc\u00dfe 0123", "--ecc", "5", "-o", "g.pbm"], None, {}),
    ("svg of digits", [LONG_NUMBER, "-o", "digits.svg"], None, {}),
    ("general scheme, sizes", ["ABC abc 123", "--scheme", "general", "--width", "2", "--height", "0.8",
                               "--resolution", "600", "-o", "general.png"], None, {}),
    ("codewords scheme", ["CODEWORDS", "--scheme", "codewords", "--ecc", "0", "-o", "cw.png"], None, {}),
    ("shaved, reader init", ["shave", "--xshave", "1", "--reader-init", "-o", "shaved.png", "-v"], None, {}),
    ("a UTF-8 file name", ["name", "-o", "\u00e9tiquette-\u65e5\u672c.png"], None, {}),
    ("into a folder", ["in a folder", "-o", os.path.join("out", "sub.png")], None, {"out/.keep": b""}),
    ("replacing a file", ["replaced", "-o", "old.png"], None, {"old.png": b"not an image"}),
    ("PBM to standard output", ["to stdout", "-o", "-"], None, {}),
    ("PNG to standard output", ["png to stdout", "--format", "png", "-o", "-"], None, {}),
    ("message from a file", ["-i", "message.bin", "-o", "file.png"], None, {"message.bin": bytes(range(256))}),
    ("message from standard input", ["-i", "-", "--strip-newline", "-o", "stdin.pbm"], b"piped\r\n", {}),
    ("batch file", ["--batch", "lines.txt", "--output-pattern", "b-%03d.png", "-j", "2"], None,
     {"lines.txt": BATCH.encode()}),
    ("batch from standard input", ["--batch", "-", "--output-pattern", "s-%d.svg"], BATCH.encode(), {}),
    ("graded, kept beside", ["graded", "-o", "graded.png", "--grade", "--print-gain", "0.45X"], None, {}),
    ("print model", ["model", "-o", "m.png", "--print-gain", "0.1X", "--print-model", "model.png"], None, {}),
    ("refused: too long", ["x" * 2000, "--ecc", "8", "-o", "long.png"], None, {}),
    ("refused: a folder", ["folder", "-o", "out"], None, {"out/.keep": b""}),
    ("refused: read-only file", ["locked", "-o", "locked.png"], None, {"locked.png": b"keep me"}),
    ("usage error", ["--ecc", "9", "ABC", "-o", "usage.png"], None, {}),
    ("print params", ["params", "--print-params"], None, {}),
    ("forced over a read-only file", ["forced", "-o", "locked.png", "--force"], None, {"locked.png": b"old"}),
    ("a killed run's leftover swept", ["swept", "-o", "swept.png"], None,
     {LEFTOVER: b"left by a killed run", NOT_OURS: b"another name", "swept.png": b"old"}),
]

# (name, arguments) of pdf417-grade, each on the image that the first
# request made.
GRADE = [
    ("text report", ["hello.png"]),
    ("JSON report", ["hello.png", "--json"]),
    ("a print, text", ["hello.png", "--print-gain", "0.15X", "--print-blur", "0.6"]),
    ("a print, JSON, its files", ["hello.png", "--json", "--print-gain", "-0.1X,0.1X", "--print-noise", "0.02",
                                  "--print-model", "print.png", "--map", "map.png"]),
    ("margin", ["hello.png", "--margin", "--json"]),
    ("grade map as SVG", ["hello.png", "--map", "map.svg", "--resolution", "300"]),
    ("PBM and a minimum grade", ["g.pbm", "--min-grade", "A"]),
    ("not an image", ["hello.txt"]),
    ("usage error", ["hello.png", "--aperture", "3"]),
]
GRADE_INPUTS = {"hello.txt": b"no image here\n"}

# What the Windows encoder alone says, as it has no peer there: (name,
# arguments, exit status, words its standard error must hold); it writes no
# file.
WINDOWS_ONLY = [
    ("--verify, which needs zxing-cpp", ["ABC", "-o", "v.png", "--verify"], 1,
     b"pdf417-encode: --verify: the Windows build of pdf417-encode has no zxing-cpp"),
    # The system's kernel32.dll, were the name searched for, would be "no PMP plug-in".
    ("a bare plug-in name, not searched for", ["ABC", "-o", "p.png", "--plugin", "kernel32.dll"], 1,
     b"pdf417-encode: cannot load the plug-in; tried:\n  .\\kernel32.dll: "),
    ("a DLL that is no plug-in", ["ABC", "-o", "p.png", "--plugin", "C:\\windows\\system32\\kernel32.dll"], 1,
     b"C:\\windows\\system32\\kernel32.dll is not a PMP plug-in: it has no GetZephrinPMPInterface"),
]


def run(command, folder, stdin, env):
    """Output goes to files, not pipes: the Wine server and services that a
    program starts keep its handles for a few seconds after it ends, and a
    pipe's reader would wait for them."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        done = subprocess.run(command, cwd=folder, input=stdin or b"", stdout=out, stderr=err, env=env,
                              timeout=TIMEOUT)
        out.seek(0)
        err.seek(0)
        return done.returncode, out.read(), err.read()


def prepare(folder, inputs):
    os.makedirs(folder)
    for name, data in inputs.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    locked = os.path.join(folder, "locked.png")
    if os.path.exists(locked):
        os.chmod(locked, 0o444)


def files_of(folder):
    found = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = f.read()
    return found


def differences(linux, windows):
    said = []
    for what, a, b in zip(("exit status", "standard output", "standard error"), linux[:3], windows[:3]):
        if a != b:
            said.append(f"{what}: Linux {a[:300]!r}, Windows {b[:300]!r}")
    names = sorted(set(linux[3]) | set(windows[3]))
    for name in names:
        if name not in linux[3] or name not in windows[3]:
            said.append(f"{name}: only the {'Linux' if name in linux[3] else 'Windows'} tool left it")
        elif linux[3][name] != windows[3][name]:
            said.append(f"{name}: the bytes differ ({len(linux[3][name])} and {len(windows[3][name])})")
    return said


def compare(label, linux_command, windows_command, work, inputs, stdin, env):
    started = time.monotonic()
    sides = (("linux", linux_command), ("windows", windows_command))
    for side, _ in sides:
        prepare(os.path.join(work, side), inputs)
    if LEFTOVER in inputs:
        time.sleep(LEFTOVER_AGE)
    results = []
    for side, command in sides:
        folder = os.path.join(work, side)
        status, out, err = run(command, folder, stdin, env)
        results.append((status, out, err, files_of(folder)))
    said = differences(*results)
    print(f"{'same' if not said else 'DIFFERENT'}: {label} (exit status {results[0][0]}, "
          f"{time.monotonic() - started:.1f} s)")
    for line in said:
        print("    " + line)
    return not said


def check_alone(label, command, work, status, words, env):
    os.makedirs(work)
    got, out, err = run(command, work, None, env)
    said = []
    if got != status:
        said.append(f"exit status {got}, not {status}")
    if words not in err:
        said.append(f"standard error {err[:300]!r} does not say {words!r}")
    if out or files_of(work):
        said.append(f"it wrote {len(out)} bytes to standard output and the files {sorted(files_of(work))}")
    print(f"{'as expected' if not said else 'WRONG'}: {label}")
    for line in said:
        print("    " + line)
    return not said


def main():
    parser = argparse.ArgumentParser()
    for option in ("--wine", "--windows-encode", "--windows-grade", "--linux-build", "--work"):
        parser.add_argument(option, required=True)
    a = parser.parse_args()
    linux_encode = os.path.join(a.linux_build, "tools", "pdf417-encode")
    linux_grade = os.path.join(a.linux_build, "tools", "grade", "pdf417-grade")
    for tool in (linux_encode, linux_grade):
        if not os.access(tool, os.X_OK):
            sys.exit(f"{tool} is missing: build the Linux tools first (cmake --build --preset default), "
                     "or give their build tree as PDF417_LINUX_BUILD_DIR")
    if not os.environ.get("WINEPREFIX"):
        sys.exit("WINEPREFIX is not set: the tests run in the build tree's own Wine prefix, never in ~/.wine")
    env = dict(os.environ, **LOCALE)
    shutil.rmtree(a.work, ignore_errors=True)
    all_same = True
    for number, (label, args, stdin, inputs) in enumerate(ENCODE):
        work = os.path.join(a.work, f"encode-{number:02d}")
        all_same &= compare("pdf417-encode: " + label, [linux_encode] + args, [a.wine, a.windows_encode] + args,
                            work, inputs, stdin, env)
    # The grader reads what the Linux encoder made of the first two requests.
    images = files_of(os.path.join(a.work, "encode-00", "linux"))
    images.update(files_of(os.path.join(a.work, "encode-01", "linux")))
    images.update(GRADE_INPUTS)
    for number, (label, args) in enumerate(GRADE):
        work = os.path.join(a.work, f"grade-{number:02d}")
        all_same &= compare("pdf417-grade: " + label, [linux_grade] + args, [a.wine, a.windows_grade] + args, work,
                            images, None, env)
    for number, (label, args, status, words) in enumerate(WINDOWS_ONLY):
        work = os.path.join(a.work, f"windows-{number:02d}")
        all_same &= check_alone("pdf417-encode.exe: " + label, [a.wine, a.windows_encode] + args, work, status, words,
                                env)
    if not all_same:
        sys.exit("the Windows tools do not do what the Linux tools do")
    print(f"the Windows tools under Wine gave the Linux tools' bytes for all {len(ENCODE) + len(GRADE)} requests")


if __name__ == "__main__":
    main()
