#!/usr/bin/env bash
# Runs the Opus benchmark and prints the bridge's time against opus-tools' as ratios
# (below 1: the bridge is faster). Usage: bench/opus/run.sh [build folder]
set -euo pipefail
build=${1:-build/test}
json=$(mktemp)
# The benchmark's work files (input, peer outputs) go with the report.
trap 'rm -rf "$json" "${TMPDIR:-/tmp}/talven_opus_bench"' EXIT
"$build/bench/opus/bench_opus" --benchmark_format=console --benchmark_out="$json" --benchmark_out_format=json
python3 - "$json" <<'PY'
import json, sys
runs = {b["name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
for ours, peer in (("BridgeEncode", "OpusencEncode"), ("BridgeDecode", "OpusdecDecode")):
    a, b = runs[ours], runs[peer]
    print(f"{ours}: {a['real_time']:.0f} ms ({a['x_realtime']:.0f}x real time)   "
          f"{peer}: {b['real_time']:.0f} ms ({b['x_realtime']:.0f}x)   time ratio {a['real_time'] / b['real_time']:.2f}")
PY
