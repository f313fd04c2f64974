# Walks an MPEG-4 file written around an IAMF sound and checks it against the
# .iamf file it came from. Prints one line per finding; exits 1 on the first
# mismatch. Usage: mp4_walk.py out.mp4 sound.iamf descriptors.bin delay_ms
import struct
import sys

mp4 = open(sys.argv[1], 'rb').read()
iamf = open(sys.argv[2], 'rb').read()
descriptors = open(sys.argv[3], 'rb').read()
delay_ms = int(sys.argv[4])


def boxes(data, start, end):
    at = start
    while at + 8 <= end:
        size, kind = struct.unpack('>I4s', data[at:at + 8])
        header = 8
        if size == 1:
            size = struct.unpack('>Q', data[at + 8:at + 16])[0]
            header = 16
        elif size == 0:
            size = end - at
        if size < header or at + size > end:
            sys.exit('box %r at %d runs past its parent' % (kind, at))
        yield kind.decode('latin-1'), at + header, at + size
        at += size


def child(data, start, end, kind):
    for k, s, e in boxes(data, start, end):
        if k == kind:
            return s, e
    sys.exit('no %s' % kind)


def leb128(data, at):
    value, shift = 0, 0
    while True:
        b = data[at]
        at += 1
        value |= (b & 0x7F) << shift
        shift += 7
        if not b & 0x80:
            return value, at


top = [k for k, _, _ in boxes(mp4, 0, len(mp4))]
print('top', ' '.join(top))
if top != ['ftyp', 'moov', 'mdat']:
    sys.exit('top-level order %s' % top)
moov = child(mp4, 0, len(mp4), 'moov')
mvhd = child(mp4, *moov, 'mvhd')
timescale = struct.unpack('>I', mp4[mvhd[0] + 20:mvhd[0] + 24])[0] if mp4[mvhd[0]] == 1 else \
    struct.unpack('>I', mp4[mvhd[0] + 12:mvhd[0] + 16])[0]

sound = None
for k, s, e in boxes(mp4, *moov):
    if k != 'trak':
        continue
    mdia = child(mp4, s, e, 'mdia')
    hdlr = child(mp4, *mdia, 'hdlr')
    if mp4[hdlr[0] + 8:hdlr[0] + 12] == b'soun':
        sound = (s, e)
if not sound:
    sys.exit('no sound track')

# The sample entry and its configuration box.
stbl = child(mp4, *child(mp4, *child(mp4, *sound, 'mdia'), 'minf'), 'stbl')
stsd = child(mp4, *stbl, 'stsd')
entries = list(boxes(mp4, stsd[0] + 8, stsd[1]))
if entries[0][0] != 'iamf':
    sys.exit('sample entry %s' % entries[0][0])
iacb = child(mp4, entries[0][1] + 28, entries[0][2], 'iacb')
if mp4[iacb[0]] != 1:
    sys.exit('iacb version %d' % mp4[iacb[0]])
size, at = leb128(mp4, iacb[0] + 1)
if mp4[at:at + size] != descriptors or at + size != iacb[1]:
    sys.exit('iacb does not hold the descriptors')
print('iacb', size)

# The temporal units of the .iamf file, each without its delimiter.
units, at = [], len(descriptors)
while at < len(iamf):
    kind = iamf[at] >> 3
    size, payload = leb128(iamf, at + 1)
    end = payload + size
    if kind == 4:
        units.append(bytearray())
    else:
        units[-1] += iamf[at:end]
    at = end

# The samples through stsz, stsc and co64.
sizes = [struct.unpack('>I', mp4[s:s + 4])[0] for s in range(child(mp4, *stbl, 'stsz')[0] + 12, child(mp4, *stbl, 'stsz')[1], 4)]
stsc_at = child(mp4, *stbl, 'stsc')[0]
stsc = [struct.unpack('>III', mp4[stsc_at + 8 + 12 * i:stsc_at + 20 + 12 * i])
        for i in range(struct.unpack('>I', mp4[stsc_at + 4:stsc_at + 8])[0])]
co64 = child(mp4, *stbl, 'co64')
chunks = [struct.unpack('>Q', mp4[s:s + 8])[0] for s in range(co64[0] + 8, co64[1], 8)]
samples, n = [], 0
for c, offset in enumerate(chunks, 1):
    per = [spc for first, spc, _ in stsc if first <= c][-1]
    for _ in range(per):
        samples.append(mp4[offset:offset + sizes[n]])
        offset += sizes[n]
        n += 1
if samples != [bytes(u) for u in units]:
    sys.exit('samples differ from the temporal units (%d samples, %d units)' % (len(samples), len(units)))
print('samples', len(samples))

# The edit list.
elst = child(mp4, *child(mp4, *sound, 'edts'), 'elst')
version = mp4[elst[0]]
count = struct.unpack('>I', mp4[elst[0] + 4:elst[0] + 8])[0]
edits = []
for i in range(count):
    if version == 1:
        duration, media = struct.unpack('>Qq', mp4[elst[0] + 8 + 20 * i:elst[0] + 24 + 20 * i])
    else:
        duration, media = struct.unpack('>Ii', mp4[elst[0] + 8 + 12 * i:elst[0] + 16 + 12 * i])
    edits.append((duration / timescale, media))
print('edits', edits)
if delay_ms > 0 and (edits[0][1] != -1 or abs(edits[0][0] - delay_ms / 1000) > 1e-9):
    sys.exit('no empty edit of %d ms' % delay_ms)
