"""Peak envelope of a 16-bit PCM WAV file, written from the rule alone: buckets
of trunc(rate / per_second) frames, each the largest absolute sample over all
channels at the frames 0, 4, 8 ... of its bucket; samples read as int / 32768.

    peaks_reference.py FILE PER_SECOND   ->  one line of values, "%.9g" each
"""
import sys

import numpy as np
from scipy.io import wavfile

path, per_second = sys.argv[1], float(sys.argv[2])
rate, data = wavfile.read(path)
assert data.dtype == np.int16
x = data.reshape(len(data), -1).astype(np.float32) / np.float32(32768)
frames = len(x)
bucket = max(1, int(rate / per_second))
peaks = [np.abs(x[s:min(s + bucket, frames):4]).max() for s in range(0, frames, bucket)]
print(" ".join("%.9g" % v for v in peaks))
