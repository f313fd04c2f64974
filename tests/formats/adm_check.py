# Checks an ADM BWF file independently of the writer: walks its RIFF/RF64/BW64
# chunks, writes the axml payload to <file>.axml (for xmllint), and checks that
# every *IDRef of the XML resolves, that IDs are unique, and that the chna table
# names exactly the XML's track UIDs with their track format and pack references.
# Prints one line: "ok <channels> <chna entries> <bext bytes>" or what is wrong.
import os, struct, sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
from wave_data import chunks as chunks_of

path = sys.argv[1]
data = open(path, 'rb').read()
form = data[0:4]
assert form in (b'RIFF', b'RF64', b'BW64'), form
chunks, pos = chunks_of(data)
assert pos == len(data), ('trailing or missing bytes', pos, len(data))

def body(cid):
    start, size = chunks[cid]
    return data[start:start + size]

channels = struct.unpack('<H', body(b'fmt ')[2:4])[0]
axml = body(b'axml')
open(path + '.axml', 'wb').write(axml)
root = ET.fromstring(axml)
local = lambda tag: tag.split('}')[-1]
ids, refs = {}, []
for el in root.iter():
    tag = local(el.tag)
    for name, value in el.attrib.items():
        if name.endswith('ID') or name == 'UID':
            key = (tag, value)
            assert key not in ids, ('duplicate id', key)
            ids[key] = el
    if tag == 'audioTrackUIDRef':
        refs.append(('audioTrackUID', el.text))
    elif tag.endswith('IDRef'):
        refs.append((tag[:-len('IDRef')], el.text))
for kind, value in refs:
    assert (kind, value) in ids, ('unresolved', kind, value)

uids = {}
for el in root.iter():
    if local(el.tag) == 'audioTrackUID':
        kids = {local(k.tag): k.text for k in el}
        uids[el.attrib['UID']] = (kids['audioTrackFormatIDRef'], kids['audioPackFormatIDRef'])

chna = body(b'chna')
tracks, count = struct.unpack('<HH', chna[:4])
entries = {}
for i in range(count):
    e = chna[4 + 40 * i:4 + 40 * (i + 1)]
    index = struct.unpack('<H', e[:2])[0]
    uid = e[2:14].decode()
    track = e[14:28].decode()
    pack = e[28:39].decode()
    assert index == i + 1, (index, i)
    entries[uid] = (track, pack)
assert tracks == count == channels, (tracks, count, channels)
assert entries == uids, ('chna differs from axml', sorted(set(entries.items()) ^ set(uids.items()))[:3])
print('ok', channels, count, len(body(b'bext')))
