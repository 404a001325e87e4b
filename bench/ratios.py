"""Prints a benchmark run's medians and the ratios that the goals are stated in."""
import json
import sys

# (measured, floor, goal): the measured time over the floor's, from the same run.
PAIRS = [
    ("BM_CaptureScreen", "BM_ShmGetImageFloor", 1.5),
    ("BM_WriteBmpFile", "BM_PlainWrite", 1.3),
    ("BM_WholeBmpShot", "BM_XwdRoot", 0.15),
    ("BM_WholeBmpShotWithMarks", "BM_WholeBmpShot", 1.05),
    ("BM_WholePngShot", "BM_Scrot", 0.9),
    ("BM_WholeJpegShot", "BM_ImportQuality50", 0.15),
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
for measured, floor, goal in PAIRS:
    if measured in median and floor in median:
        ratio = median[measured] / median[floor]
        verdict = "meets" if ratio <= goal else "MISSES"
        print(f"  {measured} / {floor} = {ratio:.3f}  (goal <= {goal}: {verdict})")

# (benchmark, counter, goal): a ratio that one benchmark measures itself, running the two sides
# alternately so that both meet the same load; the median over the repetitions.
PAIRED = [
    ("BM_PairedPngShotScrot", "BM_WholePngShot/BM_Scrot", 0.9),
]

counters = {}
for b in data["benchmarks"]:
    name = b.get("run_name", b["name"]).split("/")[0]
    if b.get("aggregate_name") == "median":
        counters[name] = b
    elif "aggregate_name" not in b:
        counters.setdefault(name, b)
for bench, counter, goal in PAIRED:
    if bench in counters and counter in counters[bench]:
        ratio = counters[bench][counter]
        verdict = "meets" if ratio <= goal else "MISSES"
        print(f"  {counter} paired in {bench} = {ratio:.3f}  (goal <= {goal}: {verdict})")
