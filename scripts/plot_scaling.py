#!/usr/bin/env python3
"""Draws the CSV of bench/pdf417_scaling as an SVG, with nothing but the
standard library.

    scripts/plot_scaling.py docs/scaling.csv docs/scaling.svg

Left: time per encode against message length, ours and zint, text and binary,
on a logarithmic time axis.  Right: time per encode against image area for one
message, ours beside a memset of the same output and ten times that memset.
"""

import csv
import math
import sys
from html import escape

WIDTH, HEIGHT = 1100, 460
PANEL_W, PANEL_H = 430, 330
MARGIN_L, MARGIN_T = 80, 60
GAP = 120

COLOURS = {
    "ours text": "#1f77b4",
    "ours binary": "#2ca02c",
    "zint text": "#d62728",
    "zint binary": "#ff7f0e",
    "ours": "#1f77b4",
    "memset": "#7f7f7f",
    "10 x memset": "#7f7f7f",
}


def read(path):
    rows = []
    with open(path, newline="") as f:
        for r in csv.DictReader(f):
            rows.append(r)
    return rows


def number(text):
    return float(text) if text not in ("", None) else None


def nice_ticks(lo, hi, count=5):
    span = hi - lo
    if span <= 0:
        return [lo]
    raw = span / count
    step = 10 ** math.floor(math.log10(raw))
    for m in (1, 2, 2.5, 5, 10):
        if raw <= m * step:
            step *= m
            break
    first = math.ceil(lo / step) * step
    ticks = []
    t = first
    while t <= hi + step * 1e-9:
        ticks.append(round(t, 10))
        t += step
    return ticks


def fmt(v):
    if v >= 1000 and v == int(v):
        return f"{int(v):,}".replace(",", " ")
    if v == int(v):
        return str(int(v))
    return f"{v:g}"


class Panel:
    def __init__(self, x0, title, xlabel, ylabel, xmax, ymin, ymax, logy):
        self.x0, self.y0 = x0, MARGIN_T
        self.title, self.xlabel, self.ylabel = title, xlabel, ylabel
        self.xmax, self.logy = xmax, logy
        if logy:
            self.ymin = 10 ** math.floor(math.log10(ymin))
            self.ymax = 10 ** math.ceil(math.log10(ymax))
        else:
            self.ymin, self.ymax = 0.0, ymax * 1.05
        self.out = []

    def px(self, x):
        return self.x0 + PANEL_W * x / self.xmax

    def py(self, y):
        if self.logy:
            f = (math.log10(y) - math.log10(self.ymin)) / (math.log10(self.ymax) - math.log10(self.ymin))
        else:
            f = (y - self.ymin) / (self.ymax - self.ymin)
        return self.y0 + PANEL_H * (1 - f)

    def frame(self):
        o = self.out
        o.append(f'<rect x="{self.x0}" y="{self.y0}" width="{PANEL_W}" height="{PANEL_H}" '
                 'fill="none" stroke="#333"/>')
        o.append(f'<text x="{self.x0 + PANEL_W / 2}" y="{self.y0 - 22}" text-anchor="middle" '
                 f'font-size="15" font-weight="bold">{escape(self.title)}</text>')
        o.append(f'<text x="{self.x0 + PANEL_W / 2}" y="{self.y0 + PANEL_H + 42}" '
                 f'text-anchor="middle" font-size="13">{escape(self.xlabel)}</text>')
        cx, cy = self.x0 - 58, self.y0 + PANEL_H / 2
        o.append(f'<text x="{cx}" y="{cy}" text-anchor="middle" font-size="13" '
                 f'transform="rotate(-90 {cx} {cy})">{escape(self.ylabel)}</text>')
        for t in nice_ticks(0, self.xmax):
            x = self.px(t)
            o.append(f'<line x1="{x:.1f}" y1="{self.y0}" x2="{x:.1f}" y2="{self.y0 + PANEL_H}" stroke="#eee"/>')
            o.append(f'<text x="{x:.1f}" y="{self.y0 + PANEL_H + 18}" text-anchor="middle" '
                     f'font-size="11">{fmt(t)}</text>')
        if self.logy:
            ticks = []
            e = math.log10(self.ymin)
            while 10 ** e <= self.ymax * 1.0001:
                ticks.append(10 ** e)
                e += 1
        else:
            ticks = nice_ticks(0, self.ymax)
        for t in ticks:
            y = self.py(t)
            o.append(f'<line x1="{self.x0}" y1="{y:.1f}" x2="{self.x0 + PANEL_W}" y2="{y:.1f}" stroke="#eee"/>')
            o.append(f'<text x="{self.x0 - 6}" y="{y + 4:.1f}" text-anchor="end" font-size="11">{fmt(t)}</text>')

    def line(self, points, name, dashed=False):
        pts = [(x, y) for x, y in points if y is not None and (not self.logy or y > 0)]
        if not pts:
            return
        colour = COLOURS.get(name, "#000")
        path = " ".join(f"{self.px(x):.1f},{self.py(y):.1f}" for x, y in pts)
        dash = ' stroke-dasharray="6,4"' if dashed else ""
        self.out.append(f'<polyline points="{path}" fill="none" stroke="{colour}" stroke-width="2"{dash}/>')

    def legend(self, names, dashed=(), bottom_right=False):
        for i, name in enumerate(names):
            x, y = self.x0 + 14, self.y0 + 18 + 18 * i
            if bottom_right:
                x, y = self.x0 + PANEL_W - 130, self.y0 + PANEL_H - 18 * (len(names) - i)
            dash = ' stroke-dasharray="6,4"' if name in dashed else ""
            self.out.append(f'<line x1="{x}" y1="{y}" x2="{x + 26}" y2="{y}" stroke="{COLOURS[name]}" '
                            f'stroke-width="2"{dash}/>')
            self.out.append(f'<text x="{x + 32}" y="{y + 4}" font-size="12">{escape(name)}</text>')


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: plot_scaling.py SCALING.csv OUT.svg")
    rows = read(sys.argv[1])
    series = {}
    for r in rows:
        series.setdefault(r["series"], []).append(r)
    if not all(k in series for k in ("text", "binary", "area")):
        sys.exit("the CSV needs the series text, binary and area")

    lengths = [(int(r["length"]), r) for k in ("text", "binary") for r in series[k]]
    times = [number(r[c]) for _, r in lengths for c in ("ours_us", "zint_us") if number(r[c])]
    left = Panel(MARGIN_L, "Encode time against message length (level 2)", "message length (bytes)",
                 "microseconds per encode (log)", max(n for n, _ in lengths), min(times), max(times), True)
    left.frame()
    for kind in ("text", "binary"):
        rs = series[kind]
        left.line([(int(r["length"]), number(r["ours_us"])) for r in rs], "ours " + kind)
        left.line([(int(r["length"]), number(r["zint_us"])) for r in rs], "zint " + kind)
    left.legend(["zint binary", "zint text", "ours binary", "ours text"], bottom_right=True)

    area = [(int(r["width"]) * int(r["height"]) / 1e6, r) for r in series["area"]]
    ymax = max(max(number(r["ours_us"]), 10 * number(r["memset_us"])) for _, r in area)
    right = Panel(MARGIN_L + PANEL_W + GAP, "Encode time against image area (100 bytes of text)",
                  "image area (megapixels)", "microseconds per encode", max(a for a, _ in area), 0, ymax, False)
    right.frame()
    right.line([(a, 10 * number(r["memset_us"])) for a, r in area], "10 x memset", dashed=True)
    right.line([(a, number(r["memset_us"])) for a, r in area], "memset")
    right.line([(a, number(r["ours_us"])) for a, r in area], "ours")
    right.legend(["10 x memset", "ours", "memset"], dashed=("10 x memset",))

    svg = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" height="{HEIGHT}" '
           f'viewBox="0 0 {WIDTH} {HEIGHT}" font-family="sans-serif">',
           f'<rect width="{WIDTH}" height="{HEIGHT}" fill="white"/>']
    svg += left.out + right.out
    svg.append("</svg>")
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(svg) + "\n")


if __name__ == "__main__":
    main()
