#!/usr/bin/env python3
"""Per-encode times of one set of cases on several builds, and each build's
ratio to the first: the fastest repetition of each case in each build's
Google Benchmark JSON, since the machine's other work only ever adds time.

  platform_ratios.py GOALS LABEL=FILE.json[,FILE.json...] [LABEL=...]

Several files of one build (runs taken in turn with the others') pool their
repetitions.

GOALS lists the most each build after the first may take, as a multiple of
the first, comma-separated in the order of the builds (empty: no goal).
Exits 1 when a goal is missed."""
import json
import sys


def fastest(paths):
    runs = []
    for path in paths.split(","):
        with open(path, encoding="utf-8") as f:
            runs += json.load(f)["benchmarks"]
    times = {}
    for run in runs:
        if run.get("run_type", "iteration") != "iteration":
            continue
        name = run.get("run_name", run["name"]).split("/", 1)[-1]
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[run.get("time_unit", "ns")]
        us = run["real_time"] * scale
        times[name] = min(us, times.get(name, us))
    return times


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    goals = [float(g) if g else None for g in argv[1].split(",")] if argv[1] else []
    builds = [arg.split("=", 1) for arg in argv[2:]]
    times = [fastest(path) for _, path in builds]
    cases = [c for c in times[0] if all(c in t for t in times)]
    header = f"{'case':<16}" + "".join(f"{label:>12}" for label, _ in builds)
    header += "".join(f"{label + '/' + builds[0][0]:>16}" for label, _ in builds[1:])
    print("microseconds per encode, fastest repetition")
    print(header)
    missed = False
    for case in cases:
        line = f"{case:<16}" + "".join(f"{t[case]:>12.3f}" for t in times)
        for i, t in enumerate(times[1:]):
            ratio = t[case] / times[0][case]
            goal = goals[i] if i < len(goals) else None
            verdict = "" if goal is None else (" ok" if ratio <= goal else " >" + f"{goal:g}")
            missed |= goal is not None and ratio > goal
            line += f"{ratio:>12.2f}{verdict:<4}"
        print(line)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
