#!/usr/bin/env python3
"""Per-encode times of one set of cases on several builds, and each build's
ratio to the first, from Google Benchmark JSON files.

  platform_ratios.py GOALS LABEL=ROUND1.json[,ROUND2.json...] [LABEL=...]

Each build gives one file per round, the builds of a round run at the same
time on cores of their own: a round's ratio compares the builds under the
same load on the machine, whatever else it runs.  Per round and case the
fastest repetition counts; the table gives the median over rounds of the
times and of the ratios.  GOALS lists the most each build after the first
may take, as a multiple of the first, comma-separated in the order of the
builds (empty: no goal).  Exits 1 when a median ratio misses its goal."""
import json
import statistics
import sys


def fastest(path):
    with open(path, encoding="utf-8") as f:
        runs = json.load(f)["benchmarks"]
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
    rounds = [[fastest(path) for path in paths.split(",")] for _, paths in builds]
    if len({len(r) for r in rounds}) != 1:
        sys.exit("every build needs the same number of rounds")
    cases = [c for c in rounds[0][0] if all(c in t for build in rounds for t in build)]
    print(f"microseconds per encode, median over {len(rounds[0])} rounds of each round's fastest repetition;"
          f" ratios: median of the rounds' ratios")
    header = f"{'case':<16}" + "".join(f"{label:>12}" for label, _ in builds)
    header += "".join(f"{label + '/' + builds[0][0]:>16}" for label, _ in builds[1:])
    print(header)
    missed = False
    for case in cases:
        line = f"{case:<16}" + "".join(f"{statistics.median(t[case] for t in build):>12.3f}" for build in rounds)
        for i, build in enumerate(rounds[1:]):
            ratio = statistics.median(t[case] / base[case] for t, base in zip(build, rounds[0]))
            goal = goals[i] if i < len(goals) else None
            verdict = "" if goal is None else (" ok" if ratio <= goal else f" >{goal:g}")
            missed |= goal is not None and ratio > goal
            line += f"{ratio:>12.2f}{verdict:<4}"
        print(line)
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
