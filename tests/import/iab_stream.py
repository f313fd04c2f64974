"""Writes a small immersive audio bitstream with fields our writer never sets,
independent of the program's own writer: two 96 kHz frames at frame-rate code 7
(two pan sub-blocks), each with a bed of two channels (L on audio 6; Lw, whose
ChannelID takes a second Plex width, on audio 7 with a gain and a
decorrelation coefficient), object 4 defined twice (the first sub-block with
snap tolerance, zone gains, spread mode 3 and a decorrelation coefficient, the
second without pan information; positions coded as ST 2098-2 codes all three
coordinates, 0 ... 1 as 0 ... 65535), DLC audio 5, an unknown element and the
960 PCM samples of a whole 100 fps frame for object 4 (sample i of frame f is
1000 * f + i, 24 bits)."""
import struct
import sys


class Bits:
    def __init__(self):
        self.bits = []

    def put(self, value, width):
        self.bits += [(value >> (width - 1 - i)) & 1 for i in range(width)]

    def plex(self, value, width):
        while width < 32 and value >= (1 << width) - 1:
            self.put((1 << width) - 1, width)
            width *= 2
        self.put(value, width)

    def data(self):
        bits = self.bits + [0] * (-len(self.bits) % 8)
        return bytes(int("".join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8))


def element(eid, payload):
    b = Bits()
    b.plex(eid, 8)
    b.plex(len(payload), 8)
    return b.data() + payload


def obj(meta, aid, x, y, z):
    b = Bits()
    b.plex(meta, 8)
    b.plex(aid, 8)
    b.put(0, 1)  # not conditional
    b.put(0, 1)
    b.put(2, 2)  # gain code 128: 0.25
    b.put(128, 10)
    b.put(1, 3)
    b.put(x, 16)
    b.put(y, 16)
    b.put(z, 16)
    b.put(1, 1)  # snap with tolerance
    b.put(1, 1)
    b.put(100, 12)
    b.put(0, 1)
    b.put(1, 1)  # zone gains
    for _ in range(9):
        b.put(2, 2)
        b.put(64, 10)
    b.put(3, 2)  # spread 3D
    b.put(1, 12)
    b.put(2, 12)
    b.put(3, 12)
    b.put(0, 4)
    b.put(2, 2)  # decorrelation coefficient
    b.put(200, 8)
    b.put(0, 1)  # second sub-block: no pan information
    data = b.data() + b"\x00\x00"  # audio description, no sub-elements
    return element(0x40, data)


def bed():
    b = Bits()
    b.plex(1, 8)  # MetaID
    b.put(0, 1)  # not conditional
    b.plex(2, 4)  # two channels
    b.plex(0, 4)  # L
    b.plex(6, 8)
    b.put(0, 2)  # unity
    b.put(0, 1)  # no decorrelation
    b.plex(136, 4)  # Lw
    b.plex(7, 8)
    b.put(2, 2)  # gain code 64: 0.5
    b.put(64, 10)
    b.put(1, 1)  # decorrelation: four reserved bits, prefix 2 and a coefficient
    b.put(0, 4)
    b.put(2, 2)
    b.put(99, 8)
    b.put(0x180, 10)
    data = b.data() + b"\x00\x00"  # audio description, no sub-elements
    return element(0x10, data)


def frame(f):
    pcm = Bits()
    pcm.plex(4, 8)
    samples = b"".join(struct.pack("<i", 1000 * f + i)[:3] for i in range(960))
    elements = [bed(), obj(1, 4, 65535, 0, 0), obj(2, 4, 0, 65535, 65535),
                element(0x200, bytes([5, 0xAB, 0xCD])), element(0x123, b"\x01\x02\x03"),
                element(0x400, pcm.data() + samples)]
    h = Bits()
    h.put(1, 8)
    h.put(1, 2)  # 96 kHz
    h.put(1, 2)  # 24 bits
    h.put(7, 4)
    h.plex(1, 8)
    h.plex(len(elements), 8)
    body = element(0x08, h.data() + b"".join(elements))
    return b"\x01" + struct.pack(">I", 0) + b"\x02" + struct.pack(">I", len(body)) + body


with open(sys.argv[1], "wb") as out:
    out.write(frame(0) + frame(1))
