#!/usr/bin/env python3
"""Slow reference of a motion path's position, in NumPy float32 where the
positions are 32-bit and float64 for times.

Reads a JSON list of cases from the file named as the first argument, each
{"loop", "bpm", "nodes": [path dictionary nodes], "times": [...]}, and prints a
JSON list with the [x, y, z] of every time of every case.
"""
import json
import sys

import numpy as np

f = np.float32
PI = f(3.1415925)


def vec(x, y, z):
    return np.array([x, y, z], dtype=np.float32)


def norm(v):
    return np.float32(np.sqrt(np.dot(v, v)))


def unit(v):
    return (v / norm(v)).astype(np.float32)


def rodrigues(v, k, theta):
    c, s = np.cos(f(theta)), np.sin(f(theta))
    return (v * c + np.cross(k, v) * s + k * (np.dot(k, v) * (f(1) - c))).astype(np.float32)


def arc_point(axis, flip, start, end, progress, radius, angle):
    d = end - start
    length = norm(d)
    if length <= f(0.00001):
        return start
    half = length / f(2)
    rho = max(half, f(radius))
    u = d / length
    a = {"x": vec(1, 0, 0), "z": vec(0, 0, 1)}.get(axis, vec(0, 1, 0))
    if abs(np.dot(u, a)) > f(0.98):
        a = vec(a[2], a[0], a[1])
    n = unit(np.cross(u, a))
    if f(angle) != f(0):
        n = unit(rodrigues(n, u, f(angle) * PI / f(180)))
    if flip:
        n = -n
    centre = (start + end) / f(2) - n * np.sqrt(rho * rho - half * half)
    e0, e1 = unit(start - centre), unit(end - centre)
    w = np.cross(e0, e1)
    if norm(w) < f(0.00001):
        return start + d * f(progress)
    phi = np.arccos(min(np.dot(e0, e1), f(1)))
    return centre + rodrigues(e0, unit(w), phi * f(progress)) * rho


def node(o):
    """A node with the reader's defaults."""
    g = o.get
    return {
        "pos": vec(g("x", 0), g("y", 0), g("z", 0)),
        "hold": float(g("hold", 0)), "travel": float(g("travel", 1)), "unit": g("unit", "sec"),
        "way": g("way", "line"), "ease": g("ease", "lin"), "corner": g("corner", "sharp"),
        "arc_radius": f(g("arc_radius", 1)), "arc_axis": g("arc_axis", "y"), "arc_angle": f(g("arc_angle", 0)),
        "arc_flip": g("arc_flip", False), "corner_radius": f(g("corner_radius", 0.4)),
        "corner_amount": f(g("corner_amount", 0.3)),
    }


def seconds(n, key, beat):
    return n[key] * (beat if n["unit"] == "beats" else 1.0)


def leg(a, b, q):
    if a["way"] == "arc":
        return arc_point(a["arc_axis"], a["arc_flip"], a["pos"], b["pos"], q, a["arc_radius"], a["arc_angle"])
    return a["pos"] + (b["pos"] - a["pos"]) * q


def share(amount):
    if not amount > f(0.001):
        return None
    return f(0.5) if amount >= f(0.5) else amount


def position(loop, nodes, t, bpm):
    if not nodes:
        return vec(0, 0, 0)
    beat = 60.0 / max(bpm, 1.0)
    count = len(nodes)
    total = 0.0
    for i, n in enumerate(nodes):
        total += seconds(n, "hold", beat)
        if loop or i < count - 1:
            total += seconds(n, "travel", beat)
    if count == 1 or not total > 0:
        return nodes[0]["pos"]
    if loop:
        t = float(np.fmod(t, total))
        if t < 0:
            t += total
    else:
        t = min(t, total)
    if not t >= 0:
        t = 0.0
    c = 0.0
    for i, a in enumerate(nodes):
        hold = seconds(a, "hold", beat)
        hold_end = c + hold
        if t < hold_end or (i == count - 1 and not loop):
            return a["pos"]
        travel = seconds(a, "travel", beat)
        if travel > 0 and t < hold_end + travel:
            b, nxt = nodes[(i + 1) % count], nodes[(i + 2) % count]
            p = min(max(f((t - hold_end) / travel), f(0)), f(1))
            q = {"in": p * p, "out": f(1) - (f(1) - p) * (f(1) - p), "inout": p * p * (f(3) - f(2) * p)}.get(a["ease"], p)
            if hold <= 0 and a["corner"] not in ("sharp", "round"):
                j = share(a["corner_amount"])
                if j is not None and q < j:
                    if a["corner"] == "ease":
                        q = j * (q / j) * (q / j)
                    elif a["corner"] == "snap":
                        q = f(0)
            if b["hold"] <= 0 and b["corner"] not in ("sharp", "round"):
                r = share(b["corner_amount"])
                if r is not None and q > f(1) - r:
                    if b["corner"] == "ease":
                        u = f(1) - (q - (f(1) - r)) / r
                        q = f(1) - r + r * (f(1) - u * u)
                    elif b["corner"] == "overshoot":
                        q = (f(1) - r) + r * (f(1) + f(0.35) * np.sin(((q - (f(1) - r)) / r) * PI))
                    elif b["corner"] == "snap":
                        q = f(1)
            point = leg(a, b, q)
            if b["hold"] <= 0 and b["corner"] == "round" and (i + 2 != count or loop):
                v = b["corner_radius"] / max(norm(b["pos"] - a["pos"]), f(0.001))
                v = max(v, f(0.01)) if v < f(0.49) else f(0.49)
                if q > f(1) - v:
                    w = (q - (f(1) - v)) / v
                    m = leg(b, nxt, v * w)
                    point = point + (m - point) * f(0.5) * (w * w * (f(3) - f(2) * w))
            return point
        c = hold_end + travel
    return nodes[-1]["pos"]


def main():
    with open(sys.argv[1]) as handle:
        cases = json.load(handle)
    out = []
    for case in cases:
        nodes = [node(o) for o in case["nodes"]]
        out.append([[float(v) for v in position(case["loop"], nodes, t, case["bpm"])] for t in case["times"]])
    print(json.dumps(out))


if __name__ == "__main__":
    with np.errstate(all="ignore"):
        main()
