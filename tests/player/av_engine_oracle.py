"""How a recording of the media player compares with the file as FFmpeg's own
command line converts it: the recording is aligned to the reference (the
offset, within the first 4096 frames, with the smallest largest difference)
and the largest absolute difference to gain × reference is printed with the
offset, one "key value" pair a line.

    av_engine_oracle.py <recorded f32 stereo> <reference f32 stereo> <gain>
"""
import sys

import numpy as np

recorded = np.fromfile(sys.argv[1], dtype='<f4').reshape(-1, 2).astype(np.float64)
reference = np.fromfile(sys.argv[2], dtype='<f4').reshape(-1, 2).astype(np.float64) * float(sys.argv[3])
n = len(recorded)
best = (np.inf, -1)
for offset in range(0, min(4096, len(reference) - n + 1)):
    difference = np.max(np.abs(recorded - reference[offset:offset + n]))
    best = min(best, (difference, offset))
print('offset', best[1])
print('maxdiff', best[0])
