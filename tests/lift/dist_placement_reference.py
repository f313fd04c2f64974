#!/usr/bin/env python3
"""Slow reference of the distribution item placement, in NumPy float32.

Reads a JSON list of cases from the file named as the first argument, each
{"preset": <distribution preset file object>, "items": [[id, tag, band], ...]},
and prints a JSON list with, per case, an object from item id to [x, y, z].
"""
import json
import sys

import numpy as np

f = np.float32
PI = f(3.1415925)
GOLDEN = f(2.3999629)
TAG_ZONES = {"left": "front-wide", "right": "front-wide", "mid": "center-core",
             "side_l": "sides", "side_r": "sides", "side": "sides",
             "low": "center-core", "high": "dome-high", "center": "center-core"}
BASS = {"low", "sub", "bass"}


def centre(zone):
    c = [f(v) for v in zone["center"]] + [f(0)] * 3
    return c[:3]


def slot(zone, j, n):
    t = f(j) / f(n - 1) if n > 1 else f(0.5)
    c0, c1, c2 = centre(zone)
    r, span, fan = f(zone["radius"]), f(zone["span"]), zone["fan"]
    if fan == "linear":
        return [c0 + (t - f(0.5)) * r * f(2), c1, c2]
    if fan == "stack":
        return [c0, c1 + t * r, c2]
    a = (t - f(0.5)) * span * PI / f(180)
    return [c0 + np.sin(a) * r, c1, c2 + np.cos(a) * r]


def place(preset, items):
    zones = preset["zones"]
    out = {}
    groups = {}
    leftovers = []
    for item_id, tag, band in items:
        if preset["bassLock"] and (band in BASS or tag in BASS):
            out[item_id] = centre(zones["center-core"]) if "center-core" in zones else [f(0), f(0), f(0.2)]
            continue
        zone = TAG_ZONES.get(tag)
        if zone is not None and zone in zones:
            groups.setdefault(zone, []).append(item_id)
        else:
            leftovers.append(item_id)
    for zone, ids in sorted(groups.items()):
        for j, item_id in enumerate(ids):
            out[item_id] = slot(zones[zone], j, len(ids))
    for k, item_id in enumerate(leftovers):
        a = f(k) * GOLDEN
        out[item_id] = [f(0.8) * np.cos(a), f(0.25), f(0.8) * np.sin(a)]
    return {k: [float(f(v)) for v in p] for k, p in out.items()}


with open(sys.argv[1]) as cases:
    print(json.dumps([place(c["preset"], c["items"]) for c in json.load(cases)]))
