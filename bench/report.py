#!/usr/bin/env python3
"""One table of every benchmark's median beside its baseline, as Markdown on stdout.

Usage: report.py RESULTS_DIR   (the Google Benchmark JSON files of one `./run bench`)

Naming rule: a benchmark "Group/Subject" is compared with "Group/baseline" of the same results
file; the ratio is subject time / baseline time (below 1 is faster than the baseline).
A benchmark with a counter "ratio" reports that counter instead (a comparison it measures
itself, e.g. CPU share while waiting); its baseline's median time is still shown.

Goals: a benchmark states one with a counter "goal_max_<metric>" (or "goal_min_<metric>"),
where <metric> is "ratio" or another of its counters; the row says whether the median met it.

The figures are the medians of the repetitions each file holds ("reps"). The header gives the
date, the machine (CPU model, cores) and the load average when each benchmark program started,
so that a run beside other work on the machine says so.
"""
import datetime
import json
import os
import pathlib
import platform
import sys

NS_PER_UNIT = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def cpu_model():
    try:
        for line in pathlib.Path("/proc/cpuinfo").read_text().splitlines():
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


def plain_name(run_name):
    """"Group/Subject" without the decorations Google Benchmark appends ("/iterations:1",
    "/real_time", "/threads:8" ...)."""
    parts = run_name.split("/")
    while len(parts) > 2 and (":" in parts[-1] or parts[-1] in ("real_time", "manual_time")):
        parts.pop()
    return "/".join(parts)


def load_results(path):
    """(context, {name: median entry}, {name: repetitions}) of one results file."""
    data = json.loads(path.read_text())
    medians, reps = {}, {}
    for b in data.get("benchmarks", []):
        name = plain_name(b.get("run_name", b["name"]))
        reps[name] = max(reps.get(name, 0), int(b.get("repetitions", 1)))
        kind = b.get("aggregate_name")
        # A benchmark run once has no aggregates: its single figure is its median.
        if kind == "median" or (kind is None and b.get("run_type") != "aggregate" and name not in medians):
            medians[name] = b
    return data.get("context", {}), medians, reps


def nanoseconds(b):
    return b["real_time"] * NS_PER_UNIT.get(b.get("time_unit", "ns"), 1.0)


def fmt_time(b):
    ns = nanoseconds(b)
    for unit in ("s", "ms", "us"):
        if ns >= NS_PER_UNIT[unit]:
            return f"{ns / NS_PER_UNIT[unit]:.4g} {unit}"
    return f"{ns:.4g} ns"


def goals(b, ratio):
    """[(text, met)] for each goal the benchmark states."""
    out = []
    for key, bound in sorted(b.items()):
        for prefix, sign, holds in (("goal_max_", "≤", lambda v, g: v <= g), ("goal_min_", "≥", lambda v, g: v >= g)):
            if not key.startswith(prefix):
                continue
            metric = key[len(prefix):]
            value = ratio if metric == "ratio" else b.get(metric)
            text = f"{metric} {sign} {bound:.3g}"
            if value is None:
                out.append((text + f" ({metric} missing)", False))
            else:
                out.append((text + (f" ({metric} {value:.3g})" if metric != "ratio" else ""), holds(value, bound)))
    return out


def rows_of(stem, medians, reps):
    rows, missing = [], []
    for name, b in medians.items():
        group, _, subject = name.partition("/")
        if subject.startswith("baseline"):
            continue
        base = medians.get(f"{group}/baseline")
        own = "ratio" in b
        if own:
            ratio = float(b["ratio"])
        elif base:
            ratio = nanoseconds(b) / nanoseconds(base) if nanoseconds(base) else float("inf")
        else:
            ratio = None
            missing.append(name)
        stated = goals(b, ratio)
        rows.append({
            "suite": stem,
            "name": name,
            "reps": str(reps.get(name, 1)),
            "median": fmt_time(b),
            "baseline": fmt_time(base) if base else "-",
            "ratio": "-" if ratio is None else f"{ratio:.3g}" + (" *" if own else ""),
            "goal": "; ".join(text for text, _ in stated) or "-",
            "met": "-" if not stated else ("met" if all(met for _, met in stated) else "NOT MET"),
        })
    return rows, missing


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: report.py RESULTS_DIR")
    folder = pathlib.Path(sys.argv[1])
    rows, missing, loads, dates, cores, mhz, builds = [], [], [], [], set(), set(), set()
    for f in sorted(folder.glob("*.json")):
        context, medians, reps = load_results(f)
        file_rows, file_missing = rows_of(f.stem, medians, reps)
        rows += file_rows
        missing += [f"{f.stem}: {name}" for name in file_missing]
        if context.get("load_avg"):
            loads.append((f.stem, context["load_avg"][0]))
        if context.get("date"):
            dates.append(context["date"])
        if context.get("num_cpus"):
            cores.add(int(context["num_cpus"]))
        if context.get("library_build_type"):
            builds.add(context["library_build_type"])
        if context.get("mhz_per_cpu"):
            mhz.add(int(context["mhz_per_cpu"]))

    when = min(dates) if dates else datetime.datetime.now().astimezone().isoformat(timespec="seconds")
    rep_counts = sorted({r["reps"] for r in rows}, key=int)
    print("# Benchmark results")
    print()
    print(f"- Date: {when}")
    clock = f" at {', '.join(map(str, sorted(mhz)))} MHz" if mhz else ""
    print(f"- Machine: {cpu_model()}{clock}, {', '.join(map(str, sorted(cores))) or os.cpu_count()} cores, "
          f"{platform.system()} {platform.release()}")
    print(f"- Figures: medians of {' or '.join(rep_counts) or '0'} repetitions (column reps), "
          "wall-clock time per iteration")
    if builds:
        print(f"- Google Benchmark library: {', '.join(sorted(builds))} build (the distribution's package; "
              "it only does the timing)")
    if loads:
        busiest = max(load for _, load in loads)
        listed = ", ".join(f"{stem} {load:.1f}" for stem, load in loads)
        print(f"- Load average (1 min) when each program started: {listed}")
        if busiest > 1.5:
            print(f"- Note: other work ran on the machine during the run (load average up to {busiest:.1f} "
                  "when a benchmark started): the figures are slower and noisier than on an idle machine.")
    print()
    print("| suite | benchmark | reps | median | baseline median | ratio | goal | met |")
    print("|---|---|---|---|---|---|---|---|")
    for r in rows:
        print("| " + " | ".join(r[k] for k in ("suite", "name", "reps", "median", "baseline", "ratio", "goal", "met"))
              + " |")
    print()
    print("Ratio: subject time / baseline time of the same group (below 1 is faster). "
          "\\* the benchmark's own \"ratio\" counter (see its source for what it divides).")
    if missing:
        print()
        print("Without a baseline: " + ", ".join(missing))
        print("report.py: benchmarks without a baseline: " + ", ".join(missing), file=sys.stderr)


if __name__ == "__main__":
    main()
