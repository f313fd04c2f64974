"""The chunks of a RIFF, RF64 or BW64 WAVE file and the 24-bit samples of its
data chunk, read with struct and NumPy alone, for the tests' Python judges."""
import struct

import numpy as np


def chunks(data):
    """Chunk id -> (body offset, body size), the data chunk's size taken from
    ds64 where the header defers to it; and where the walk ended."""
    found, pos, ds64_data = {}, 12, None
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack('<I', data[pos + 4:pos + 8])[0]
        if cid == b'ds64':
            ds64_data = struct.unpack('<Q', data[pos + 16:pos + 24])[0]
        if cid == b'data' and size == 0xFFFFFFFF:
            size = ds64_data
        found[cid] = (pos + 8, size)
        pos += 8 + size + (size & 1)
    return found, pos


def pcm24(path):
    """The data chunk's 24-bit samples as integers, one row per frame."""
    data = open(path, 'rb').read()
    found, _ = chunks(data)
    fmt, _ = found[b'fmt ']
    channels = struct.unpack('<H', data[fmt + 2:fmt + 4])[0]
    start, size = found[b'data']
    v = np.frombuffer(data, dtype=np.uint8, count=size - size % (3 * channels), offset=start)
    v = v.reshape(-1, channels, 3).astype(np.int32)
    return ((v[:, :, 0] | (v[:, :, 1] << 8) | (v[:, :, 2] << 16)) << 8) >> 8
