# Walks an immersive audio bitstream (SMPTE ST 2098-2) independently of the
# writer: frame units, then every element by its Plex(8) ID and size alone,
# checking that each length adds up (sub-elements fill their frame, frames
# fill the file). Reads the first fields of the bed and object definitions and
# the first pan sub-block of each object, and joins every AudioDataPCM payload
# per AudioDataID.
#   iab_walk.py FILE [ID=WAV:CHANNEL:OFFSET ...]
# Each ID=… compares that AudioDataID's samples over the whole file with
# channel CHANNEL of WAV (decoded by sox to 32-bit integers, taken as 24 bits)
# starting OFFSET samples into the stream (a negative OFFSET skips that many
# source samples), silence elsewhere (NumPy).
# Prints one JSON object: frames, the first frame's header and elements, the
# IDs compared; exits 1 with the reason when anything is off.
import json, struct, subprocess, sys
import numpy as np


class Bits:
    def __init__(self, data, pos=0):
        self.data, self.bit = data, pos * 8

    def read(self, n):
        value = 0
        for _ in range(n):
            byte = self.data[self.bit // 8]
            value = (value << 1) | ((byte >> (7 - self.bit % 8)) & 1)
            self.bit += 1
        return value

    def plex(self, n):
        value = self.read(n)
        while value == (1 << n) - 1 and n < 32:
            n *= 2
            value = self.read(n)
        return value

    def align(self):
        self.bit = (self.bit + 7) // 8 * 8

    @property
    def pos(self):
        assert self.bit % 8 == 0, 'not on a byte boundary'
        return self.bit // 8


def element(data, pos):
    """ID, payload start, payload end of the element at pos."""
    bits = Bits(data, pos)
    eid = bits.plex(8)
    size = bits.plex(8)
    bits.align()
    return eid, bits.pos, bits.pos + size


def gain(bits):
    prefix = bits.read(2)
    return {0: 'unity', 1: 'silence', 2: None}[prefix] or bits.read(10)


def definition(eid, data, start):
    bits = Bits(data, start)
    if eid == 0x10:
        meta, conditional, count = bits.plex(8), bits.read(1), bits.plex(4)
        channels = []
        for _ in range(count):
            cid, aid, g, decor = bits.plex(4), bits.plex(8), gain(bits), bits.read(1)
            channels.append({'channelID': cid, 'audioDataID': aid, 'gain': g})
        return {'metaID': meta, 'channelCount': count, 'channels': channels, 'tail': bits.read(10)}
    meta, aid = bits.plex(8), bits.plex(8)
    bits.read(2)
    g = gain(bits)
    assert bits.read(3) == 1
    x, y, z = bits.read(16), bits.read(16), bits.read(16)
    return {'metaID': meta, 'audioDataID': aid, 'gain': g, 'pos': [x, y, z]}


def main():
    data = open(sys.argv[1], 'rb').read()
    pos, frames, first, audio = 0, 0, None, {}
    while pos < len(data):
        assert data[pos] == 1 and data[pos + 1:pos + 5] == b'\0\0\0\0' and data[pos + 5] == 2, ('frame unit', pos)
        length = struct.unpack('>I', data[pos + 6:pos + 10])[0]
        frame_end = pos + 10 + length
        assert frame_end <= len(data), ('frame past the end', pos)
        eid, start, end = element(data, pos + 10)
        assert eid == 0x08 and end == frame_end, ('IAFrame size', eid, end, frame_end)
        bits = Bits(data, start)
        header = {'version': bits.read(8), 'sampleRate': bits.read(2), 'bitDepth': bits.read(2),
                  'frameRate': bits.read(4), 'maxRendered': bits.plex(8)}
        bits.align()
        header['subElementCount'] = bits.plex(8)
        bits.align()
        sub, elements = bits.pos, []
        for _ in range(header['subElementCount']):
            eid, s, e = element(data, sub)
            entry = {'id': eid, 'size': e - s}
            if eid in (0x10, 0x40):
                entry.update(definition(eid, data, s))
            elif eid == 0x400:
                b = Bits(data, s)
                aid = b.plex(8)
                payload = np.frombuffer(data[b.pos:e], dtype=np.uint8).reshape(-1, 3).astype(np.int32)
                samples = payload[:, 0] | (payload[:, 1] << 8) | (payload[:, 2] << 16)
                samples = np.where(samples >= 1 << 23, samples - (1 << 24), samples)
                audio.setdefault(aid, []).append(samples)
                entry['audioDataID'] = aid
            elements.append(entry)
            sub = e
        assert sub == frame_end, ('sub-elements do not fill the frame', sub, frame_end)
        if first is None:
            first = dict(header, elements=elements)
        frames += 1
        pos = frame_end
    assert pos == len(data), ('trailing bytes', pos, len(data))

    checked = []
    for arg in sys.argv[2:]:
        aid, source_arg = arg.split('=', 1)
        wav, channel, offset = source_arg.rsplit(':', 2)
        channels = int(subprocess.check_output(['soxi', '-c', wav]))
        raw = subprocess.check_output(['sox', wav, '-t', 's32', '-'])
        source = (np.frombuffer(raw, dtype='<i4').reshape(-1, channels)[:, int(channel)] >> 8).astype(np.int32)
        stream = np.concatenate(audio[int(aid)])
        offset = int(offset)
        if offset < 0:
            source, offset = source[-offset:], 0
        expected = np.zeros(len(stream), dtype=np.int32)
        take = source[:max(0, min(len(source), len(stream) - offset))]
        expected[offset:offset + len(take)] = take
        if not np.array_equal(stream, expected):
            diff = np.nonzero(stream != expected)[0]
            sys.exit('AudioDataID %s differs at %d of %d (stream %d, expected %d)' %
                     (aid, diff[0], len(stream), stream[diff[0]], expected[diff[0]]))
        checked.append(int(aid))
    print(json.dumps({'frames': frames, 'bytes': len(data), 'first': first, 'checked': checked}))


main()
