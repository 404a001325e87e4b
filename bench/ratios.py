# SPDX-License-Identifier: MIT
"""Prints a benchmark run's medians and the ratios that the goals are stated in."""
import json
import sys

# (measured, floors, goal): the measured time over the sum of the floors' times, same run.
PAIRS = [
    ("BM_CaptureScreen", ["BM_ShmGetImageFloor"], 1.5),
    ("BM_WriteBmpFile", ["BM_PlainWrite"], 1.3),
    ("BM_WholeBmpShot", ["BM_ShmGetImageFloor", "BM_PlainWrite"], 1.5),
    ("BM_WholeBmpShotWithMarks", ["BM_WholeBmpShot"], 1.05),
]

data = json.load(open(sys.argv[1]))
median = {}
for b in data["benchmarks"]:
    name = b.get("run_name", b["name"]).replace("/real_time", "")
    if b.get("aggregate_name") == "median":
        median[name] = b["real_time"]
    elif "aggregate_name" not in b:
        median.setdefault(name, b["real_time"])
for name, ms in median.items():
    print(f"  {name:40s} {ms:9.2f} ms")
for measured, floors, goal in PAIRS:
    if measured in median and all(f in median for f in floors):
        ratio = median[measured] / sum(median[f] for f in floors)
        verdict = "meets" if ratio <= goal else "MISSES"
        print(f"  {measured} / ({' + '.join(floors)}) = {ratio:.3f}  (goal <= {goal}: {verdict})")
