"""The stem features of a raw float32 file recomputed with NumPy, as an
independent judge of the analysis: the same blocks, mono mix, windows and
formulas, from the samples sox decoded. Prints one line of key=value pairs.

    stem_features_oracle.py <raw f32 file> <channels> <rate> <step>
"""
import sys

import numpy as np

raw, channels, rate, step = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4])
x = np.fromfile(raw, dtype='<f4').reshape(-1, channels)
block = 65536
parts = [x[s:s + block] for s in range(0, len(x), step * block)]
x = np.concatenate(parts) if parts else x[:0]
y = x[:, 0]
z = x[:, 1] if channels >= 2 else y
p = ((y + z) * np.float32(0.5)).astype(np.float32) if channels >= 2 else y
pp = (p * p).astype(np.float32)
s2 = pp.astype(np.float64).sum()
d = np.diff(np.concatenate(([np.float32(0)], p))).astype(np.float32)
d2 = (d * d).astype(np.float32).astype(np.float64).sum()
syy = (y * y).astype(np.float32).astype(np.float64).sum()
szz = (z * z).astype(np.float32).astype(np.float64).sum()
syz = (y * z).astype(np.float32).astype(np.float64).sum()
n = len(p)
windows = n // 1024
r = np.sqrt(pp[:windows * 1024].astype(np.float64).reshape(windows, 1024).sum(axis=1) / 1024).astype(np.float32)
active = int((r > np.float32(0.0025)).sum())
onsets = int((np.diff(np.concatenate(([np.float32(0)], r))) > np.float32(0.12)).sum())
rms = np.sqrt(s2 / n) if n else 0.0
out = {
    'frames': n,
    'rmsDB': 20 * np.log10(rms) if rms > 1e-7 else -120.0,
    'peakDB': 20 * np.log10(np.abs(p).max()) if n and np.abs(p).max() > 1e-7 else -120.0,
    'centroidHz': (np.float32(rate) / np.float32(6.283185)) * np.sqrt(d2 / s2) if s2 > 0 else 0.0,
    'activity': active / windows if windows else 0.0,
    'onsetRate': onsets / (n / rate) if n else 0.0,
    'width': min(max(1 - syz / np.sqrt(szz * syy), 0.0), 1.0) if channels >= 2 and syy > 0 and szz > 0 else 0.0,
}
print(' '.join('%s=%.9g' % kv for kv in out.items()))
