#!/usr/bin/env python3
"""Table of benchmark medians with their baselines.

Naming rule: a benchmark "Group/Subject" is compared with "Group/baseline" of the same
results file; the ratio is subject time / baseline time (below 1 is faster than the baseline).
Benchmarks with a counter "ratio" report that counter instead (for comparisons that a
benchmark measures itself, e.g. CPU share while waiting).
"""
import json
import pathlib
import sys


def medians(path):
    data = json.loads(path.read_text())
    out = {}
    for b in data.get("benchmarks", []):
        if b.get("aggregate_name") not in (None, "median"):
            continue
        name = b.get("run_name", b["name"])
        out[name] = b
    return out


def fmt_time(b):
    return f'{b["real_time"]:.4g} {b["time_unit"]}'


def main():
    folder = pathlib.Path(sys.argv[1])
    rows = []
    for f in sorted(folder.glob("*.json")):
        m = medians(f)
        for name, b in m.items():
            group, _, subject = name.partition("/")
            if subject.startswith("baseline"):
                continue
            base = m.get(f"{group}/baseline")
            if "ratio" in b:
                rows.append((f.stem, name, fmt_time(b), "(own)", f'{b["ratio"]:.3g}'))
            elif base:
                ratio = b["real_time"] / base["real_time"] if base["real_time"] else float("inf")
                rows.append((f.stem, name, fmt_time(b), fmt_time(base), f"{ratio:.3g}"))
            else:
                rows.append((f.stem, name, fmt_time(b), "-", "-"))
    print("| suite | benchmark | median | baseline median | ratio |")
    print("|---|---|---|---|---|")
    for r in rows:
        print("| " + " | ".join(r) + " |")


if __name__ == "__main__":
    main()
