"""How a recording of the media player compares with the file as FFmpeg's own
command line converts it: the recording is aligned to the reference (the
offset, within the first 4096 frames, with the smallest largest difference)
and the largest absolute difference to gain × reference is printed with the
offset, one "key value" pair a line.

    av_engine_oracle.py <recorded f32 stereo> <reference f32 stereo> <gain>

An offset's largest difference over the whole recording is at least its
largest difference over the first frames, which all offsets get at once; the
whole recording is compared only at the offsets whose start could still win,
best start first. The result is that of comparing every offset in full.
"""
import sys

import numpy as np
from numpy.lib.stride_tricks import sliding_window_view

HEAD = 256  # frames every offset is compared on first

recorded = np.fromfile(sys.argv[1], dtype='<f4').reshape(-1, 2).astype(np.float64)
reference = np.fromfile(sys.argv[2], dtype='<f4').reshape(-1, 2).astype(np.float64) * float(sys.argv[3])
n = len(recorded)
offsets = max(0, min(4096, len(reference) - n + 1))
head = min(HEAD, n)
# windows[o] is reference[o:o + head], shaped (offsets, 2, head).
windows = sliding_window_view(reference[:offsets + head - 1], head, axis=0)
lower = np.max(np.abs(windows - recorded[:head].T[np.newaxis]), axis=(1, 2))
best = (np.inf, -1)
for offset in sorted(range(offsets), key=lambda o: (lower[o], o)):
    if lower[offset] > best[0]:
        break
    difference = np.max(np.abs(recorded - reference[offset:offset + n]))
    best = min(best, (difference, offset))
print('offset', best[1])
print('maxdiff', best[0])
