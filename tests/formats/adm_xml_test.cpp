// The ADM XML document: its exact lines for a small scene, and a table of the
// rules for names, numbers, times, blocks and IDs.
#include "formats/adm/adm_xml.h"
#include "formats_fixtures.h"

#include <gtest/gtest.h>

namespace adm_xml_test {

using namespace fmt_test;

namespace {

// Plain substring search: attribute order, spaces and line breaks in the searched text have to
// match the document exactly.
bool has(const std::string& doc, const std::string& text) { return doc.find(text) != std::string::npos; }

}  // namespace

// Pins the whole document, including the order of its sections and its numbering. Channel numbers
// run on across types in hexadecimal from 1001, so the bed's channel is AC_00011001 and the
// object's AC_00031002; the digits before the number give the type, 0001 for speakers and 0003 for
// objects.
TEST(ADMXML, SmallSceneLineByLine) {
  // One LFE channel shows that a bed channel's format name goes by its place in the bed, not by
  // its label: the first is RoomCentricLeft while the speakerLabel says LFE. The Z of -1 comes
  // with the LFE too; the bed rules below show L without a Z.
  TALVENNeutralElement bed = bedOf("b", "b.wav", {"LFE"});
  TALVENNeutralElement object = element("o", "object", "o.wav");
  object.name = "Voice";
  // The room reaches 5 units to each side, so x = 0.5 becomes X = 0.1 and z = 1, which points
  // ahead, becomes Y = 0.2. The height y becomes Z. With a single key the block needs neither
  // rtime nor duration.
  object.trajectory = {{0, 0.5f, 0, 1, 0}};
  // Compared byte for byte, so the uneven indentation and the line of nothing but spaces in the
  // object's block are part of the expectation. An editor that trims trailing blanks would break
  // the test.
  const std::string expected = R"(<?xml version="1.0" encoding="UTF-8"?>
<ebuCoreMain xmlns="urn:ebu:metadata-schema:ebuCore_2016" xml:lang="en">
  <coreMetadata>
    <format>
      <audioFormatExtended>
        <audioProgramme audioProgrammeID="APR_1001" audioProgrammeName="Test" start="00:00:00.00000" end="00:00:02.00000">
        <audioContentIDRef>ACO_1001</audioContentIDRef>
        <audioContentIDRef>ACO_1002</audioContentIDRef>
        </audioProgramme>
    <audioContent audioContentID="ACO_1001" audioContentName="b">
      <audioObjectIDRef>AO_1001</audioObjectIDRef>
      <dialogue mixedContentKind="0">2</dialogue>
    </audioContent>
    <audioContent audioContentID="ACO_1002" audioContentName="Voice">
      <audioObjectIDRef>AO_1002</audioObjectIDRef>
      <dialogue mixedContentKind="0">2</dialogue>
    </audioContent>
    <audioObject audioObjectID="AO_1001" audioObjectName="b" start="00:00:00.00000" duration="00:00:02.00000">
      <audioPackFormatIDRef>AP_00011001</audioPackFormatIDRef>
      <audioTrackUIDRef>ATU_00000001</audioTrackUIDRef>
    </audioObject>
    <audioObject audioObjectID="AO_1002" audioObjectName="Voice" start="00:00:00.00000" duration="00:00:02.00000">
      <audioPackFormatIDRef>AP_00031002</audioPackFormatIDRef>
      <audioTrackUIDRef>ATU_00000002</audioTrackUIDRef>
    </audioObject>
    <audioPackFormat audioPackFormatID="AP_00011001" audioPackFormatName="b" typeDefinition="DirectSpeakers" typeLabel="0001">
      <audioChannelFormatIDRef>AC_00011001</audioChannelFormatIDRef>
    </audioPackFormat>
    <audioPackFormat audioPackFormatID="AP_00031002" audioPackFormatName="Voice" typeDefinition="Objects" typeLabel="0003">
      <audioChannelFormatIDRef>AC_00031002</audioChannelFormatIDRef>
    </audioPackFormat>
                <audioChannelFormat audioChannelFormatID="AC_00011001" audioChannelFormatName="RoomCentricLeft" typeDefinition="DirectSpeakers" typeLabel="0001">
      <audioBlockFormat audioBlockFormatID="AB_00011001_00000001">
        <speakerLabel>LFE</speakerLabel>
        <cartesian>1</cartesian>
        <position coordinate="X">-1</position>
        <position coordinate="Y">1</position>
                        <position coordinate="Z">-1</position>
      </audioBlockFormat>
    </audioChannelFormat>
                <audioChannelFormat audioChannelFormatID="AC_00031002" audioChannelFormatName="Voice_1" typeDefinition="Objects" typeLabel="0003">
      <audioBlockFormat audioBlockFormatID="AB_00031002_00000001">
        <cartesian>1</cartesian>
        <position coordinate="X">0.100000</position>
        <position coordinate="Y">0.200000</position>
        <position coordinate="Z">0</position>
        
      </audioBlockFormat>
    </audioChannelFormat>
    <audioStreamFormat audioStreamFormatID="AS_00011001" audioStreamFormatName="PCM_b_1" formatDefinition="PCM" formatLabel="0001">
      <audioChannelFormatIDRef>AC_00011001</audioChannelFormatIDRef>
      <audioTrackFormatIDRef>AT_00011001_01</audioTrackFormatIDRef>
    </audioStreamFormat>
    <audioStreamFormat audioStreamFormatID="AS_00031002" audioStreamFormatName="PCM_Voice_1" formatDefinition="PCM" formatLabel="0001">
      <audioChannelFormatIDRef>AC_00031002</audioChannelFormatIDRef>
      <audioTrackFormatIDRef>AT_00031002_01</audioTrackFormatIDRef>
    </audioStreamFormat>
    <audioTrackFormat audioTrackFormatID="AT_00011001_01" audioTrackFormatName="PCM_b_1" formatDefinition="PCM" formatLabel="0001">
      <audioStreamFormatIDRef>AS_00011001</audioStreamFormatIDRef>
    </audioTrackFormat>
    <audioTrackFormat audioTrackFormatID="AT_00031002_01" audioTrackFormatName="PCM_Voice_1" formatDefinition="PCM" formatLabel="0001">
      <audioStreamFormatIDRef>AS_00031002</audioStreamFormatIDRef>
    </audioTrackFormat>
    <audioTrackUID UID="ATU_00000001" sampleRate="48000" bitDepth="24">
      <audioTrackFormatIDRef>AT_00011001_01</audioTrackFormatIDRef>
      <audioPackFormatIDRef>AP_00011001</audioPackFormatIDRef>
    </audioTrackUID>
    <audioTrackUID UID="ATU_00000002" sampleRate="48000" bitDepth="24">
      <audioTrackFormatIDRef>AT_00031002_01</audioTrackFormatIDRef>
      <audioPackFormatIDRef>AP_00031002</audioPackFormatIDRef>
    </audioTrackUID>
      </audioFormatExtended>
    </format>
  </coreMetadata>
</ebuCoreMain>)";
  EXPECT_EQ(admXMLDocument(sceneOf({bed, object}, 2)), expected);
}

TEST(ADMXML, Rules) {
  {
    SCOPED_TRACE("names");
    TALVENNeutralElement a = element("a", "object", "a.wav");
    // XML 1.0 allows no control characters below 0x20 except tab, line feed and carriage return,
    // not even escaped. So \x01 and \x1f have to vanish while the tab stays.
    a.name = "Drums & \"Bass\" <1>\x01\x1f\t";
    TALVENNeutralElement b = element("b", "object", "b.wav");
    // An element without a name is called after its place in the scene, counted from 1; the plain
    // element in the middle makes this one the third.
    b.name = "";
    TALVENNeutralScene scene = sceneOf({a, element("x", "object", "x.wav"), b}, 1);
    // An empty title falls back to the program's name, so the programme is never nameless.
    scene.meta.title = "";
    const std::string doc = admXMLDocument(scene);
    EXPECT_TRUE(has(doc, R"(audioProgrammeName="TALVEN")"));
    EXPECT_TRUE(has(doc, "audioContentName=\"Drums &amp; &quot;Bass&quot; &lt;1&gt;\t\""));
    EXPECT_TRUE(has(doc, R"(audioContentName="Element 3")"));
    // Titles go through the same cleaning as element names: the apostrophes are escaped and the
    // bell character is dropped.
    scene.meta.title = "Rock 'n' Roll\x7";
    EXPECT_TRUE(has(admXMLDocument(scene), R"(audioProgrammeName="Rock &apos;n&apos; Roll")"));
  }
  {
    SCOPED_TRACE("object blocks: positions in the room's cube, blocks that move from key to key");
    TALVENNeutralElement one = element("one", "object", "a.wav");
    // x = 5 lies on the wall and gives X = 1, 1.25 / 5 gives Y = 0.25, and the negative zero must
    // not print as "-0". The key's time of 3 s leaves no trace, since one key holds for the whole
    // object.
    one.trajectory = {{3, 5, -0.0f, 1.25f, 0}};
    TALVENNeutralElement two = element("two", "object", "a.wav");
    // Two keys in a 10 s scene make three blocks: hold the first position from 0 to 1 s, move from
    // 1 to 2 s, then hold the last from 2 s for the remaining 8 s. z = 9 would be 1.8 and is
    // limited to 1.
    two.trajectory = {{1, 0, 0, 0, 0}, {2, 2.5f, 0, 9, 0}};
    // Above the largest size the format knows, so width, depth and height are all limited to 1.
    two.size = 1.5f;
    const std::string doc = admXMLDocument(sceneOf({one, two}, 10));
    EXPECT_TRUE(has(doc, R"(<audioBlockFormat audioBlockFormatID="AB_00031001_00000001">)"));
    EXPECT_TRUE(has(doc, "<position coordinate=\"X\">1</position>\n        <position coordinate=\"Y\">0.250000"
                         "</position>\n        <position coordinate=\"Z\">0</position>"));
    EXPECT_TRUE(has(doc, R"(<audioBlockFormat audioBlockFormatID="AB_00031002_00000001" rtime="00:00:00.00000" duration="00:00:01.00000">)"));
    EXPECT_TRUE(has(doc, R"(<audioBlockFormat audioBlockFormatID="AB_00031002_00000002" rtime="00:00:01.00000" duration="00:00:01.00000">)"));
    EXPECT_TRUE(has(doc, R"(<audioBlockFormat audioBlockFormatID="AB_00031002_00000003" rtime="00:00:02.00000" duration="00:00:08.00000">)"));
    EXPECT_FALSE(has(doc, "AB_00031002_00000004"));
    // Held at the wall beyond the room.
    EXPECT_TRUE(has(doc, "<position coordinate=\"X\">0.500000</position>\n        <position coordinate=\"Y\">1"
                         "</position>\n        <position coordinate=\"Z\">0</position>"));
    EXPECT_TRUE(has(doc, "        <width>1</width>\n                            <depth>1</depth>\n"
                         "                            <height>1</height>\n"));
    // A reader moves through a block's whole duration unless jumpPosition tells it otherwise, so
    // its presence could turn the glide between keys into a jump.
    EXPECT_FALSE(has(doc, "jumpPosition"));
  }
  {
    SCOPED_TRACE("beds");
    // A 7.1.4 bed has two channels more than the ten with RoomCentric names; channels 11 and 12
    // are named after the bed and their number instead.
    std::vector<std::string> labels{"L", "R", "C", "LFE", "Lss", "Rss", "Lrs", "Rrs", "Ltf", "Rtf", "Ltb", "Rtb"};
    TALVENNeutralElement bed = bedOf("bed", "b.wav", labels);
    // Fewer positions than channels must not read past the end of the list: the last channel keeps
    // its label and is placed at 0, 0.
    bed.bedPositions.resize(11);  // the last channel without a direction
    const std::string doc = admXMLDocument(sceneOf({bed}, 1));
    EXPECT_TRUE(has(doc, R"(audioChannelFormatName="RoomCentricRightTopSurround")"));
    EXPECT_TRUE(has(doc, R"(audioChannelFormatName="bed_11")"));
    EXPECT_TRUE(has(doc, R"(audioChannelFormatName="bed_12")"));
    EXPECT_TRUE(has(doc, "<speakerLabel>L</speakerLabel>\n        <cartesian>1</cartesian>\n        <position "
                         "coordinate=\"X\">-1</position>\n        <position coordinate=\"Y\">1</position>\n"
                         "      </audioBlockFormat>"));
    EXPECT_TRUE(has(doc, "<speakerLabel>Rtb</speakerLabel>\n        <cartesian>1</cartesian>\n        <position "
                         "coordinate=\"X\">0</position>\n        <position coordinate=\"Y\">0</position>\n"
                         "      </audioBlockFormat>"));
  }
  {
    SCOPED_TRACE("elements without channels take object IDs of their own");
    // The last argument is the channel count. Without channels these two have no channel number to
    // build an object ID from, and repeating 1001 would give two objects the same ID.
    TALVENNeutralElement empty = element("e", "object", "e.wav", 0);
    TALVENNeutralElement alsoEmpty = element("f", "bed", "f.wav", 0);
    // The stereo object uses 1001 and 1002 and takes its own ID from the first. The two empty
    // elements continue after the last channel used, with 1003 and 1004.
    const std::string doc = admXMLDocument(sceneOf({element("a", "object", "a.wav", 2), empty, alsoEmpty}, 1));
    EXPECT_TRUE(has(doc, R"(<audioObject audioObjectID="AO_1001")"));
    EXPECT_TRUE(has(doc, R"(<audioObject audioObjectID="AO_1003")"));
    EXPECT_TRUE(has(doc, R"(<audioObject audioObjectID="AO_1004")"));
    EXPECT_TRUE(has(doc, R"(<audioPackFormat audioPackFormatID="AP_00011003")"));
    // Only real channels are numbered here: 4097 and 4098 are 0x1001 and 0x1002, and the empty
    // element adds nothing.
    EXPECT_EQ(admChannelNumbers(sceneOf({element("a", "object", "a.wav", 2), empty})), (std::vector<int>{4097, 4098}));
  }
}

TEST(ADMXML, NumbersAndTimes) {
  // Whole numbers below 1000 in size print without decimals, everything else with six. So 1000
  // gets its zeros, 1e-7 rounds to "0.000000" but keeps its decimals, and negative zero and NaN
  // both become a plain "0", which keeps the XML readable as numbers.
  const std::pair<float, const char*> numbers[] = {{0.5f, "0.500000"}, {1, "1"}, {-0.0f, "0"}, {-1, "-1"},
                                                   {999, "999"},       {1000, "1000.000000"}, {-0.36397f, "-0.363970"},
                                                   {1e-7f, "0.000000"}, {NAN, "0"}};
  for (const auto& [value, text] : numbers) EXPECT_EQ(admNumberText(value), text) << value;
  // Times are rounded to five decimals before they are split, so 59.999996 carries over into the
  // next minute instead of printing 60 seconds. Negative times become zero, and the hours do not
  // wrap at the end of a day: 86399.999999 gives 24:00:00.
  const std::pair<double, const char*> times[] = {
      {3725.25, "01:02:05.25000"}, {59.999996, "00:01:00.00000"}, {-3, "00:00:00.00000"},
      {2, "00:00:02.00000"},       {0.000004, "00:00:00.00000"}, {0.000006, "00:00:00.00001"},
      {86399.999999, "24:00:00.00000"}};
  for (const auto& [seconds, text] : times) EXPECT_EQ(admTimecode(seconds), text) << seconds;
}

}  // namespace adm_xml_test
