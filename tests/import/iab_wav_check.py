"""Compares the mono 24-bit WAV files of an IAB hand-off folder with the
sources they came from, by NumPy and SciPy alone. Arguments: WAV=SOURCE:CHANNEL
... Prints one JSON object per WAV file (in argument order, as a list): its
header fields, its length in samples, the source's length and whether the WAV
starts with exactly the source channel's samples (the float values times 2^23)."""
import json
import struct
import sys
import warnings

import numpy as np
from scipy.io import wavfile


def read_wav24(path):
    data = open(path, "rb").read()
    riff, riff_size, wave, fmt, fmt_size, tag, channels, rate, byte_rate, align, bits, data_id, data_size = \
        struct.unpack("<4sI4s4sIHHIIHH4sI", data[:44])
    samples = np.frombuffer(data[44:44 + data_size], dtype=np.uint8).reshape(-1, 3).astype(np.int32)
    values = samples[:, 0] | (samples[:, 1] << 8) | (samples[:, 2] << 16)
    values = np.where(values >= 1 << 23, values - (1 << 24), values)
    header = {"riff": riff_size, "tag": tag, "channels": channels, "rate": rate, "byteRate": byte_rate,
              "align": align, "bits": bits, "data": data_size, "fileBytes": len(data),
              "chunks": (riff + wave + fmt + data_id).decode("ascii")}
    return header, values


# Chunks of the float sources beyond fmt and data are no concern here.
warnings.simplefilter("ignore", wavfile.WavFileWarning)
out = []
for argument in sys.argv[1:]:
    wav, source = argument.split("=", 1)
    source, channel = source.rsplit(":", 1)
    header, values = read_wav24(wav)
    _, planes = wavfile.read(source)
    planes = planes.reshape(len(planes), -1)
    expected = np.rint(planes[:, int(channel)].astype(np.float64) * 2 ** 23).astype(np.int64)
    n = len(expected)
    header.update({"samples": len(values), "sourceSamples": n,
                   "equal": bool(len(values) >= n and np.array_equal(values[:n], expected))})
    out.append(header)
print(json.dumps(out))
