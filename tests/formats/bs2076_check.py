# Reads the ADM of a file the way ITU-R BS.2076-2 defines it, without any code
# of the system: the axml chunk of a RIFF/RF64/BW64 file (or an .axml file),
# then
#  - every ...IDRef (and audioTrackUIDRef) names an element of the document, or
#    a common definition (BS.2094: the number after the type code below 0x1000);
#  - an audioStreamFormat refers to a channel format or to a pack, never both,
#    and a PCM stream to its channel format; an audioTrackUID to a track format
#    or to a channel format, not both;
#  - the blocks of a channel format follow each other in time without overlap,
#    a block without rtime and duration stands alone, no interpolationLength
#    exceeds its block's duration, and the blocks of an object's channels lie
#    within the object;
#  - Cartesian positions lie within -1 ... 1 on each axis;
#  - the position of every Objects object at 100 times per second, from the
#    blocks of its pack's first channel format: a block moves from the position
#    of the block before it to its own over its interpolation length (the
#    whole block unless jumpPosition is 1, then its interpolationLength, 0 by
#    default), the first block sits at its own position throughout, and before
#    the first or after the last block the nearest block's position holds.
# Usage: bs2076_check.py <file> [--positions]
# Prints one JSON object: {"problems": [...], "objects": {id: {"name", "duration",
# "cartesian", "positions": [[X, Y, Z] or [azimuth, elevation, distance] per
# 10 ms]}}} (positions only with --positions); exits 1 when there are problems.
import bisect, json, mmap, os, re, sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
from wave_data import chunks

path = sys.argv[1]
want_positions = '--positions' in sys.argv[2:]
problems = []


def axml_of(path):
    # Mapped, not read: a delivery of 128 channels is larger than the memory a judge should take.
    with open(path, 'rb') as f:
        data = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
    if data[:4] not in (b'RIFF', b'RF64', b'BW64'):
        return data[:]
    found, _ = chunks(data)
    if b'axml' not in found:
        sys.exit('no axml chunk')
    start, size = found[b'axml']
    return data[start:start + size]


def local(tag):
    return tag.split('}')[-1]


def seconds(text):
    # "hh:mm:ss.fffff" or, with samples, "hh:mm:ss.nnnnnS48000"
    m = re.fullmatch(r'(\d+):(\d+):(\d+)(?:\.(\d+))?(?:S(\d+))?', text.strip())
    if not m:
        problems.append('bad time ' + text)
        return 0.0
    h, mi, s, frac, rate = m.groups()
    whole = int(h) * 3600 + int(mi) * 60 + int(s)
    if rate:
        return whole + (int(frac or 0) / int(rate))
    return whole + (float('0.' + frac) if frac else 0.0)


root = ET.fromstring(axml_of(path))
afe = next((el for el in root.iter() if local(el.tag) == 'audioFormatExtended'), None)
if afe is None:
    sys.exit('no audioFormatExtended')

ID_ATTR = {'audioProgramme': 'audioProgrammeID', 'audioContent': 'audioContentID', 'audioObject': 'audioObjectID',
           'audioPackFormat': 'audioPackFormatID', 'audioChannelFormat': 'audioChannelFormatID',
           'audioStreamFormat': 'audioStreamFormatID', 'audioTrackFormat': 'audioTrackFormatID',
           'audioTrackUID': 'UID', 'audioBlockFormat': 'audioBlockFormatID'}
defined = {}
for el in afe.iter():
    tag = local(el.tag)
    if tag in ID_ATTR and ID_ATTR[tag] in el.attrib:
        key = (tag, el.attrib[ID_ATTR[tag]])
        if key in defined:
            problems.append('duplicate %s %s' % key)
        defined[key] = el


def common(kind, value):
    # AP_/AC_/AS_ yyyyxxxx and AT_ yyyyxxxx_zz: xxxx below 0x1000 is a common definition.
    m = re.fullmatch(r'A[PCST]_[0-9A-Fa-f]{4}([0-9A-Fa-f]{4})(?:_[0-9A-Fa-f]{2})?', value)
    return kind != 'audioTrackUID' and m is not None and int(m.group(1), 16) < 0x1000


def refs(el, tag):
    return [(k.text or '').strip() for k in el if local(k.tag) == tag]


for el in afe.iter():
    tag = local(el.tag)
    if tag == 'audioTrackUIDRef':
        kind = 'audioTrackUID'
    elif tag.endswith('IDRef'):
        kind = tag[:-len('IDRef')]
    else:
        continue
    value = (el.text or '').strip()
    if (kind, value) not in defined and not common(kind, value):
        problems.append('unresolved %s %s' % (kind, value))

for (tag, ident), el in defined.items():
    if tag == 'audioStreamFormat':
        channel, pack = refs(el, 'audioChannelFormatIDRef'), refs(el, 'audioPackFormatIDRef')
        if channel and pack:
            problems.append('stream %s refers to both a channel format and a pack' % ident)
        elif not channel and not pack:
            problems.append('stream %s refers to neither a channel format nor a pack' % ident)
        elif el.attrib.get('formatLabel') == '0001' and not channel:
            problems.append('PCM stream %s refers to a pack' % ident)
    elif tag == 'audioTrackUID':
        if refs(el, 'audioTrackFormatIDRef') and refs(el, 'audioChannelFormatIDRef'):
            problems.append('track UID %s refers to both a track format and a channel format' % ident)


def block_of(el, channel_id):
    b = {'rtime': None, 'duration': None, 'jump': False, 'il': 0.0, 'cartesian': False, 'pos': {}}
    if 'rtime' in el.attrib:
        b['rtime'] = seconds(el.attrib['rtime'])
    if 'duration' in el.attrib:
        b['duration'] = seconds(el.attrib['duration'])
    for k in el:
        t, text = local(k.tag), (k.text or '').strip()
        if t == 'cartesian':
            b['cartesian'] = text == '1'
        elif t == 'position':
            b['pos'][k.attrib.get('coordinate')] = float(text)
        elif t == 'jumpPosition':
            b['jump'] = text == '1'
            b['il'] = float(k.attrib.get('interpolationLength', '0'))
    if b['cartesian']:
        for c in 'XYZ':
            if not -1 <= b['pos'].get(c, 0.0) <= 1:
                problems.append('%s: %s = %s outside -1 ... 1' % (el.attrib.get('audioBlockFormatID'), c, b['pos'][c]))
    return b


blocks = {}
for (tag, ident), el in defined.items():
    if tag != 'audioChannelFormat':
        continue
    bl = [block_of(k, ident) for k in el if local(k.tag) == 'audioBlockFormat']
    blocks[ident] = bl
    timed = [b for b in bl if b['rtime'] is not None]
    if len(bl) > 1 and len(timed) != len(bl):
        problems.append('%s: a block without rtime among several' % ident)
    for b in timed:
        if b['duration'] is None:
            problems.append('%s: a block with rtime but no duration' % ident)
            b['duration'] = 0.0
        if b['jump'] and b['il'] > b['duration'] + 1e-9:
            problems.append('%s: interpolationLength %s longer than its block (%s)' % (ident, b['il'], b['duration']))
    for a, b in zip(timed, timed[1:]):
        if b['rtime'] < a['rtime'] + a['duration'] - 1e-9:
            problems.append('%s: blocks overlap or are out of order at %s' % (ident, b['rtime']))


def position(bl, starts, t, coords):
    vec = lambda b: [b['pos'].get(c, 0.0) for c in coords]
    if len(bl) == 1 or bl[0]['rtime'] is None:
        return vec(bl[0])
    if t < bl[0]['rtime']:
        return vec(bl[0])
    i = bisect.bisect_right(starts, t) - 1
    b = bl[i]
    if i == 0 or t >= b['rtime'] + b['duration']:
        return vec(b)
    length = b['il'] if b['jump'] else b['duration']
    if length <= 0:
        return vec(b)
    f = min((t - b['rtime']) / length, 1.0)
    p, q = vec(bl[i - 1]), vec(b)
    return [p[k] + (q[k] - p[k]) * f for k in range(3)]


objects = {}
for (tag, ident), el in defined.items():
    if tag != 'audioObject':
        continue
    duration = seconds(el.attrib['duration']) if 'duration' in el.attrib else None
    channel_ids, objects_type = [], False
    for pack_id in refs(el, 'audioPackFormatIDRef'):
        pack = defined.get(('audioPackFormat', pack_id))
        if pack is None:
            continue
        objects_type = objects_type or pack.attrib.get('typeDefinition') == 'Objects'
        channel_ids += refs(pack, 'audioChannelFormatIDRef')
    for cid in channel_ids:
        for b in blocks.get(cid, []):
            if duration is not None and b['rtime'] is not None and b['rtime'] + b['duration'] > duration + 1e-9:
                problems.append('%s: block at %s ends after object %s' % (cid, b['rtime'], ident))
    if not objects_type or not channel_ids or not blocks.get(channel_ids[0]):
        continue
    bl = blocks[channel_ids[0]]
    cartesian = bl[0]['cartesian']
    coords = 'XYZ' if cartesian else ('azimuth', 'elevation', 'distance')
    entry = {'name': el.attrib.get('audioObjectName', ''), 'duration': duration, 'cartesian': cartesian}
    if want_positions:
        span = duration if duration is not None else max(b['rtime'] + b['duration'] for b in bl if b['rtime'] is not None)
        starts = [b['rtime'] for b in bl]
        entry['positions'] = [position(bl, starts, k / 100.0, coords) for k in range(int(round(span * 100)) + 1)]
    objects[ident] = entry

print(json.dumps({'problems': problems, 'objects': objects}))
sys.exit(1 if problems else 0)
