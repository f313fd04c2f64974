# Writes a small ADM BW64 file the way another tool would, with struct and plain
# XML text: a ds64 chunk, a chna table shorter than its track count says, a bed
# named only by its common-definition pack, a DirectSpeakers bed labelled with a
# BS.2051 code, objects with polar and cartesian blocks out of time order, an
# HOA pack, a block without position, an object without a pack of its own and
# namespace prefixes. Usage: foreign_adm.py <out.wav>
import struct, sys

axml = '''<?xml version="1.0" encoding="UTF-8"?>
<ebuCoreMain xmlns="urn:ebu:metadata-schema:ebuCore_2016" xmlns:adm="urn:ebu:metadata-schema:ebuCore_2016">
 <coreMetadata><format>
  <audioFormatExtended>
   <audioProgramme audioProgrammeID="APR_1001" audioProgrammeName="First"></audioProgramme>
   <audioProgramme audioProgrammeID="APR_1002" audioProgrammeName="Foreign &amp; Co"></audioProgramme>
   <audioObject audioObjectID="AO_1001" audioObjectName="Surround">
    <audioPackFormatIDRef>AP_00010003</audioPackFormatIDRef>
    <audioTrackUIDRef>ATU_00000001</audioTrackUIDRef><audioTrackUIDRef>ATU_00000002</audioTrackUIDRef>
    <audioTrackUIDRef>ATU_00000003</audioTrackUIDRef><audioTrackUIDRef>ATU_00000004</audioTrackUIDRef>
    <audioTrackUIDRef>ATU_00000005</audioTrackUIDRef><audioTrackUIDRef>ATU_00000006</audioTrackUIDRef>
   </audioObject>
   <adm:audioObject audioObjectID="AO_1002" audioObjectName="Side">
    <adm:audioPackFormatIDRef> AP_00011002
    </adm:audioPackFormatIDRef>
    <adm:audioTrackUIDRef>ATU_00000007</adm:audioTrackUIDRef>
   </adm:audioObject>
   <audioObject audioObjectID="AO_1003" audioObjectName="Flyby">
    <audioPackFormatIDRef>AP_00031003</audioPackFormatIDRef>
    <audioTrackUIDRef>ATU_0000000A</audioTrackUIDRef>
   </audioObject>
   <audioObject audioObjectID="AO_1004" audioObjectName="Ambience">
    <audioPackFormatIDRef>AP_00041004</audioPackFormatIDRef>
    <audioTrackUIDRef>ATU_00000008</audioTrackUIDRef>
   </audioObject>
   <audioObject audioObjectID="AO_1005" audioObjectName="Orphan">
    <audioPackFormatIDRef>AP_0003FFFF</audioPackFormatIDRef>
   </audioObject>
   <audioPackFormat audioPackFormatID="AP_00011002" typeDefinition="DirectSpeakers">
    <audioChannelFormatIDRef>AC_00011002</audioChannelFormatIDRef>
    <audioChannelFormatIDRef>AC_0001FFFF</audioChannelFormatIDRef>
   </audioPackFormat>
   <audioPackFormat audioPackFormatID="AP_00031003" typeDefinition="Objects">
    <audioChannelFormatIDRef>AC_00031003</audioChannelFormatIDRef>
   </audioPackFormat>
   <audioPackFormat audioPackFormatID="AP_00041004" typeDefinition="HOA">
    <audioChannelFormatIDRef>AC_00041004</audioChannelFormatIDRef>
   </audioPackFormat>
   <audioChannelFormat audioChannelFormatID="AC_00011002" typeDefinition="DirectSpeakers">
    <audioBlockFormat audioBlockFormatID="AB_00011002_00000001">
     <speakerLabel> RC_M+110 </speakerLabel>
     <position coordinate="azimuth">110</position><position coordinate="elevation">0</position>
    </audioBlockFormat>
   </audioChannelFormat>
   <audioChannelFormat audioChannelFormatID="AC_00031003" typeDefinition="Objects">
    <audioBlockFormat audioBlockFormatID="AB_00031003_00000001" rtime="00:01:02.50000">
     <position coordinate="azimuth">90</position><position coordinate="elevation">0</position>
     <position coordinate="distance">1</position>
    </audioBlockFormat>
    <audioBlockFormat audioBlockFormatID="AB_00031003_00000002" rtime="00:00:00.24000S48000">
     <position coordinate="azimuth">-30</position>
    </audioBlockFormat>
    <audioBlockFormat audioBlockFormatID="AB_00031003_00000003" rtime="62.5">
     <cartesian>1</cartesian><position coordinate="X">0.25</position>
     <position coordinate="Y">0.5</position><position coordinate="Z">0.75</position>
    </audioBlockFormat>
   </audioChannelFormat>
   <audioChannelFormat audioChannelFormatID="AC_00041004" typeDefinition="HOA">
    <audioBlockFormat audioBlockFormatID="AB_00041004_00000001"><order>0</order></audioBlockFormat>
   </audioChannelFormat>
  </audioFormatExtended>
 </format></coreMetadata>
</ebuCoreMain>'''.encode()

def chunk(cid, body):
    return cid + struct.pack('<I', len(body)) + body + (b'\0' if len(body) % 2 else b'')

channels, frames = 10, 480
fmt = struct.pack('<HHIIHH', 1, channels, 48000, 48000 * channels * 3, channels * 3, 24)
entries = [(1, 'ATU_00000001'), (2, 'ATU_00000002'), (3, 'ATU_00000007')]
chna = struct.pack('<HH', 2, len(entries)) + b''.join(
    struct.pack('<H', i) + uid.encode() + b'AT_00010001_01' + b'AP_00010003' + b'\0' for i, uid in entries)
data = bytes(channels * frames * 3)
body = chunk(b'fmt ', fmt) + chunk(b'chna', chna) + chunk(b'axml', axml) + b'data' + struct.pack('<I', 0xFFFFFFFF) + data
ds64 = chunk(b'ds64', struct.pack('<QQQI', 4 + 36 + len(body), len(data), frames, 0))
open(sys.argv[1], 'wb').write(b'BW64' + struct.pack('<I', 0xFFFFFFFF) + b'WAVE' + ds64 + body)
