// The ADM wrap of an IAMF bed (judged by xmllint, mediainfo and our own ADM
// reader) and the export around it, against a fake encoder that hands back the
// wrapped bed it was given, so that ffmpeg can judge the trimmed loudness.
#include "core/folders.h"
#include "core/jobs.h"
#include "core/wav_chunks.h"
#include "formats/adm/adm_bwf_reader.h"
#include "formats/iamf/adm_bed.h"
#include "formats/iamf/iamf_export.h"
#include "formats/iamf/tool_runner.h"
#include "formats/render/wave24_writer.h"
#include "formats_fixtures.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QDir>

#include <cmath>
#include <numbers>
#include <regex>
#include <thread>

namespace iamf_export_test {

using namespace fmt_test;

namespace {

// A 24-bit bed whose channel c holds the ramp (f % 997) · (c + 1).
void writeBed(const std::string& path, int channels, size_t frames) {
  // The outer vector gets its full size here and never grows, so the plane pointers collected in
  // `at` stay valid until the write.
  std::vector<std::vector<float>> planes(static_cast<size_t>(channels), std::vector<float>(frames));
  std::vector<const float*> at;
  for (size_t c = 0; c < planes.size(); ++c) {
    // Dividing whole numbers by 2^23 keeps each sample an exact 24-bit step: frame 998 of channel
    // 2 is (998 % 997) · 3 = 3 steps. Each channel has its own slope, so swapped channels would
    // change the bytes.
    for (size_t f = 0; f < frames; ++f) planes[c][f] = static_cast<float>((f % 997) * (c + 1)) / 8388608.0f;
    at.push_back(planes[c].data());
  }
  // A fatal assertion leaves only the function it stands in, so after a failed write the calling
  // test still runs on.
  auto writer = TALVENWave24Writer::create(path, channels, 48000, frames, {});
  ASSERT_TRUE(writer && writer->write(at.data(), frames) && writer->finish());
}

// The raw sample bytes without any header, so that two files with different chunks around the same
// audio compare equal. Unreadable chunks give an empty string.
std::string dataBytes(const std::string& path) {
  const auto chunks = readWavChunks(path);
  if (!chunks) return {};
  return readFile(path).substr(chunks->dataOffset, chunks->dataLength);
}

// Tests take this list before and after an export and compare the two, so folders that were
// already there do no harm. The underscore after "iamf" keeps the decoder's talven_iamfdec_
// folders out.
QStringList workFolders() {
  return QDir(talvenTempFolder()).entryList({QStringLiteral("talven_iamf_*")}, QDir::Dirs | QDir::NoDotAndDotDot);
}

// ffmpeg's integrated loudness and true peak of a file.
std::pair<double, double> ebur128(const std::string& path) {
  std::string out;
  // ffmpeg prints its measurements on stderr, hence the redirect. The path stands in single quotes
  // and must not contain one itself.
  EXPECT_EQ(testenv::run("ffmpeg -nostats -hide_banner -i '" + path + "' -af ebur128=peak=true -f null - 2>&1", &out), 0);
  // The filter also prints running values, so only the text from the last "Summary:" counts.
  // Without one, rfind gives npos, which min turns into the text's length: substr then returns an
  // empty string instead of throwing.
  const std::string summary = out.substr(std::min(out.size(), out.rfind("Summary:")));
  std::smatch i, tp;
  EXPECT_TRUE(std::regex_search(summary, i, std::regex(R"(I:\s+(-?[0-9.]+) LUFS)"))) << out;
  // The heading and its value are on separate lines; \s+ crosses the line break.
  EXPECT_TRUE(std::regex_search(summary, tp, std::regex(R"(True peak:\s+Peak:\s+(-?[0-9.]+) dBFS)"))) << out;
  // A value that was not found becomes NAN, which fails every later near or less-than check
  // instead of passing as a number.
  return {i.empty() ? NAN : std::stod(i[1]), tp.empty() ? NAN : std::stod(tp[1])};
}

// Each test runs inside a job of its own and with its own tool folder, so an export starts the
// script that encoder() wrote there. A test has to call encoder() before an export that should
// reach the encoder.
class IAMFExport : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = freshFolder("iamf/export");
    fs::create_directories(dir + "/libexec");
    setTalvenToolFolder(dir + "/libexec");
    beginJob();
  }
  void TearDown() override {
    // The tool folder is a setting that outlives the fixture; the empty string brings back the
    // default for tests that follow.
    setTalvenToolFolder("");
    endJob();
  }
  // The fake encoder: hands back the ADM file as out/<name>.iamf after `before`.
  void encoder(const std::string& before = "") {
    // The script relies on the argument order: the ADM file first, the output folder second. Shell
    // prefix removal turns "--adm_filename=/x/bed.wav" into "/x/bed.wav". Since `before` runs
    // ahead of the copy, an "exit 4" there ends the run with no output file.
    const std::string path = dir + "/libexec/encoder_main";
    // The temporary stream closes at the end of the statement, so the script is complete before it
    // is made executable. A second call in the same test replaces the script.
    std::ofstream(path) << "#!/bin/sh\n" << before << "\nadm=${1#--adm_filename=}\nout=${2#--output_iamf_directory=}\n"
                        << "cp \"$adm\" \"$out/mix.iamf\"\n";
    fs::permissions(path, fs::perms::owner_all);
  }
  // A stereo bed element over a float WAV of two channels.
  TALVENNeutralScene stereoScene(std::vector<float> left, std::vector<float> right) {
    // Every call writes the same file, so a new scene replaces the audio behind an earlier one.
    // Finish with one scene before making the next.
    const std::string source = dir + "/pair.wav";
    // The length must be read before the vectors are moved from: 4800 frames give 0.1 s.
    const double seconds = static_cast<double>(left.size()) / 48000;
    testenv::writeFloatWav(source, {std::move(left), std::move(right)});
    return sceneOf({bedOf("pair", source, {"L", "R"})}, seconds);
  }

  std::string dir;
};

std::vector<float> sine(double hz, double amplitude, size_t frames) {
  std::vector<float> x(frames);
  for (size_t f = 0; f < frames; ++f)
    x[f] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(f) / 48000));
  return x;
}

}  // namespace

// The documents of the smallest bed, line for line.
TEST(ADMBed, StereoDocuments) {
  // The title goes into both the programme and the content name with its markup characters
  // escaped, while the object is named "Bed". Times carry five decimals: 61.5 s becomes
  // 00:01:01.50000.
  EXPECT_EQ(admBedXML("2.0", "A<b>'c'", 61.5),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<ebuCoreMain xmlns=\"urn:ebu:metadata-schema:ebuCore_2015\">\n"
            "<coreMetadata><format><audioFormatExtended version=\"ITU-R_BS.2076-2\">\n"
            "<audioProgramme audioProgrammeID=\"APR_1001\" audioProgrammeName=\"A&lt;b&gt;&apos;c&apos;\" "
            "start=\"00:00:00.00000\" end=\"00:01:01.50000\">\n"
            "<audioContentIDRef>ACO_1001</audioContentIDRef>\n"
            "</audioProgramme>\n"
            "<audioContent audioContentID=\"ACO_1001\" audioContentName=\"A&lt;b&gt;&apos;c&apos;\">\n"
            "<audioObjectIDRef>AO_1001</audioObjectIDRef>\n"
            "</audioContent>\n"
            "<audioObject audioObjectID=\"AO_1001\" audioObjectName=\"Bed\" start=\"00:00:00.00000\" "
            "duration=\"00:01:01.50000\">\n"
            "<audioPackFormatIDRef>AP_00010002</audioPackFormatIDRef>\n"
            "<audioTrackUIDRef>ATU_00000001</audioTrackUIDRef>\n"
            "<audioTrackUIDRef>ATU_00000002</audioTrackUIDRef>\n"
            "</audioObject>\n"
            "<audioPackFormat audioPackFormatID=\"AP_00010002\" audioPackFormatName=\"2.0\" "
            "typeDefinition=\"DirectSpeakers\" typeLabel=\"0001\">\n"
            "<audioChannelFormatIDRef>AC_00010001</audioChannelFormatIDRef>\n"
            "<audioChannelFormatIDRef>AC_00010002</audioChannelFormatIDRef>\n"
            "</audioPackFormat>\n"
            "<audioChannelFormat audioChannelFormatID=\"AC_00010001\" audioChannelFormatName=\"FrontLeft\" "
            "typeDefinition=\"DirectSpeakers\" typeLabel=\"0001\"/>\n"
            "<audioChannelFormat audioChannelFormatID=\"AC_00010002\" audioChannelFormatName=\"FrontRight\" "
            "typeDefinition=\"DirectSpeakers\" typeLabel=\"0001\"/>\n"
            "<audioTrackUID UID=\"ATU_00000001\" sampleRate=\"48000\" bitDepth=\"24\">\n"
            "<audioChannelFormatIDRef>AC_00010001</audioChannelFormatIDRef>\n"
            "<audioPackFormatIDRef>AP_00010002</audioPackFormatIDRef>\n"
            "</audioTrackUID>\n"
            "<audioTrackUID UID=\"ATU_00000002\" sampleRate=\"48000\" bitDepth=\"24\">\n"
            "<audioChannelFormatIDRef>AC_00010002</audioChannelFormatIDRef>\n"
            "<audioPackFormatIDRef>AP_00010002</audioPackFormatIDRef>\n"
            "</audioTrackUID>\n"
            "</audioFormatExtended></format></coreMetadata></ebuCoreMain>\n");
  const TALVENBytes chna = admBedChna("2.0");
  // Four bytes of counts and 40 bytes for each track: 4 + 2 · 40 = 84.
  ASSERT_EQ(chna.size(), 84u);
  const std::string bytes(chna.begin(), chna.end());
  // Little-endian 16-bit values: two tracks, two UIDs, then track index 1 of the first entry. The
  // explicit length is needed because the literal contains zero bytes.
  EXPECT_EQ(bytes.substr(0, 6), std::string("\x02\x00\x02\x00\x01\x00", 6));
  EXPECT_EQ(bytes.substr(6, 12), "ATU_00000001");
  // The IDs have 11 characters and are padded with zeros to their fields, here 14 bytes and below
  // 12. That ends the first entry at byte 44, which is 4 + 40.
  EXPECT_EQ(bytes.substr(18, 14), std::string("AC_00010001\0\0\0", 14));
  EXPECT_EQ(bytes.substr(32, 12), std::string("AP_00010002\0", 12));
  // A layout without a bed definition gives empty results from all three functions.
  for (const char* key : {"9.1.6", "1.0", "22.2", ""}) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(admBedChannels(key).empty());
    EXPECT_TRUE(admBedChna(key).empty());
    EXPECT_EQ(admBedXML(key, "t", 1), "");
  }
}

// The channel IDs of every layout are those of its pack in the common
// definitions (sides M±090, backs M±135, heights U±030/U±110 or U±045/U±135).
TEST(ADMBed, ChannelsOfTheCommonDefinitions) {
  // Only the last two hexadecimal digits are listed; the check below puts "AC_000100" in front, so
  // "0A" stands for AC_0001000A. Order matters, as the position in the list is the channel's row
  // in the bed.
  const std::map<std::string, std::vector<std::string>> expected{
      {"2.0", {"01", "02"}},
      {"5.1", {"01", "02", "03", "04", "05", "06"}},
      {"5.1.2", {"01", "02", "03", "04", "05", "06", "0D", "0F"}},
      {"5.1.4", {"01", "02", "03", "04", "05", "06", "0D", "0F", "10", "12"}},
      {"7.1", {"01", "02", "03", "04", "0A", "0B", "1C", "1D"}},
      {"7.1.4", {"01", "02", "03", "04", "0A", "0B", "1C", "1D", "22", "23", "1E", "1F"}},
  };
  for (const auto& [key, ids] : expected) {
    SCOPED_TRACE(key);
    const auto channels = admBedChannels(key);
    ASSERT_EQ(channels.size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(channels[i].id, "AC_000100" + ids[i]);
  }
  const auto b714 = admBedChannels("7.1.4");
  EXPECT_EQ(b714[4], (TALVENADMBedChannel{"SideLeft", "AC_0001000A"}));
  EXPECT_EQ(b714[7], (TALVENADMBedChannel{"BackRight", "AC_0001001D"}));
  EXPECT_EQ(b714[11], (TALVENADMBedChannel{"TopBackRight", "AC_0001001F"}));
  // The same row differs between layouts: row 4 is the surround "05" in 5.1 but the side "0A" in
  // 7.1.4.
  EXPECT_EQ(admBedChannels("5.1")[4].name, "SurroundLeft");
}

// A 7.1.4 bed wrapped: the audio unchanged behind chna and axml, the document
// valid, mediainfo sees ADM with twelve channels, our reader the bed's labels.
TEST(ADMBed, WrapJudged) {
  for (const char* tool : {"xmllint", "mediainfo"}) ASSERT_TRUE(testenv::toolInstalled(tool));
  LogCapture log;
  const std::string dir = freshFolder("iamf/wrap");
  const std::string bed = dir + "/bed.wav", out = dir + "/bed_adm.wav";
  // 150,000 frames at 48 kHz are 3.125 s, which the log line shows as 3 s and the document as
  // 00:00:03.12500.
  writeBed(bed, 12, 150000);
  ASSERT_TRUE(wrapBedAsADM(bed, "7.1.4", out, "Tom & \"Jerry\""));
  EXPECT_EQ(bs2076Problems(out), "");
  EXPECT_TRUE(log.has(TALVENLogLevel::info, "IAMF: ADM-Wrap 7.1.4, 12 Kanaele, 3 s"));
  const auto chunks = readWavChunks(out);
  ASSERT_TRUE(chunks && chunks->chna && chunks->axml);
  // 4 + 12 · 40 bytes for the twelve tracks.
  EXPECT_EQ(chunks->chna->size(), 484u);
  EXPECT_EQ(dataBytes(out), dataBytes(bed));
  const std::string axml(chunks->axml->begin(), chunks->axml->end());
  EXPECT_NE(axml.find("audioProgrammeName=\"Tom &amp; &quot;Jerry&quot;\""), std::string::npos);
  EXPECT_NE(axml.find("audioContentName=\"Tom &amp; &quot;Jerry&quot;\""), std::string::npos);
  EXPECT_NE(axml.find("duration=\"00:00:03.12500\""), std::string::npos);
  // Track numbers in the UIDs are hexadecimal, so the twelfth ends in 0C.
  EXPECT_NE(axml.find("<audioTrackUID UID=\"ATU_0000000C\""), std::string::npos);
  std::ofstream(dir + "/doc.xml") << axml;
  std::string lint;
  EXPECT_EQ(testenv::run("xmllint --noout '" + dir + "/doc.xml' 2>&1", &lint), 0) << lint;

  const auto info = nlohmann::json::parse(testenv::commandOutput("mediainfo --Output=JSON '" + out + "'"));
  bool sawADM = false;
  for (const auto& track : info["media"]["track"]) {
    // The report also has tracks that are not audio, such as the general one, and these carry no
    // channel count to check.
    if (track.value("@type", "") != "Audio") continue;
    EXPECT_EQ(track.value("Channels", ""), "12") << track.dump(1);
    sawADM = track["extra"].value("Metadata_Format", "").starts_with("ADM");
  }
  EXPECT_TRUE(sawADM) << info.dump(1);

  const auto scene = readADMBWF(out);
  ASSERT_TRUE(scene);
  ASSERT_EQ(scene->elements.size(), 1u);
  EXPECT_EQ(scene->elements[0].kind, "bed");
  EXPECT_EQ(scene->elements[0].speakerLabels,
            (std::vector<std::string>{"M+030", "M-030", "M+000", "LFE1", "M+090", "M-090", "M+135", "M-135", "U+045",
                                      "U-045", "U+135", "U-135"}));
}

TEST(ADMBed, WrapRefusals) {
  LogCapture log;
  const std::string dir = freshFolder("iamf/wrap-refusals");
  writeBed(dir + "/six.wav", 6, 100);
  // Every refusal in this test names the same destination, so the one existence check at the end
  // covers them all.
  EXPECT_FALSE(wrapBedAsADM(dir + "/six.wav", "7.1", dir + "/a.wav", "t"));
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "IAMF: 6 Kanaele, Layout 7.1 will 8"));
  EXPECT_FALSE(wrapBedAsADM(dir + "/none.wav", "5.1", dir + "/a.wav", "t"));
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "IAMF: Quelle nicht lesbar: none.wav"));
  std::ofstream(dir + "/junk.wav") << std::string(64, 'x');
  EXPECT_FALSE(wrapBedAsADM(dir + "/junk.wav", "5.1", dir + "/a.wav", "t"));
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "IAMF: fmt/data im Downfold nicht gefunden"));
  // Six channels match the 5.1 layout, so the sample format alone is left as the reason to refuse.
  testenv::writeFloatWav(dir + "/float.wav", std::vector<std::vector<float>>(6, std::vector<float>(10)));
  EXPECT_FALSE(wrapBedAsADM(dir + "/float.wav", "5.1", dir + "/a.wav", "t"));
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "IAMF: float.wav ist kein 24-Bit-PCM"));
  // A bed cut short inside its audio fails and leaves nothing.
  writeBed(dir + "/cut.wav", 6, 1000);
  // The audio is 1000 · 6 · 3 = 18,000 bytes; the header still announces all of it after 600 are
  // gone.
  fs::resize_file(dir + "/cut.wav", fs::file_size(dir + "/cut.wav") - 600);
  EXPECT_FALSE(wrapBedAsADM(dir + "/cut.wav", "5.1", dir + "/a.wav", "t"));
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "IAMF: Quelle nicht lesbar: cut.wav"));
  EXPECT_FALSE(fs::exists(dir + "/a.wav"));
}

TEST(ADMBed, TrimRule) {
  struct Case {
    float lufs, truePeak, target, ceiling;
    std::optional<float> trim;
  };
  // The trim is the smallest of target − loudness, ceiling − true peak and 20. First row: −14 + 20
  // = 6 and −1 + 4 = 3, so 3. Fourth row: 46 and 39, so the cap of 20 holds. A loudness of −70 or
  // less, or NAN, gives no trim.
  const Case cases[] = {
      {-20, -4, -14, -1, 3.0f},      // the ceiling wins
      {-30, -13, -14, -1, 12.0f},    // the target wins
      {-10, -0.5f, -14, -1, -4.0f},  // lowered
      {-60, -40, -14, -1, 20.0f},    // at most +20
      {-70, -60, -14, -1, std::nullopt},
      {-90, -144, -14, -1, std::nullopt},
      {NAN, -3, -14, -1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lufs << " LUFS, " << c.truePeak << " dBTP");
    const auto trim = iamfLoudnessTrim(c.lufs, c.truePeak, c.target, c.ceiling);
    // Fatal, because the values are dereferenced below only if both sides agree on having one.
    ASSERT_EQ(trim.has_value(), c.trim.has_value());
    if (trim) {
      EXPECT_FLOAT_EQ(*trim, *c.trim);
    }
  }
}

// An unsupported layout falls back to 7.1.4; the progress steps; no working
// folder stays; the destination holds what the encoder made.
TEST_F(IAMFExport, FallbackLayoutProgressAndCleanUp) {
  encoder();
  LogCapture log;
  const QStringList before = workFolders();
  std::vector<double> progress;
  const TALVENNeutralScene scene = stereoScene(sine(440, 0.1, 4800), sine(440, 0.1, 4800));
  const std::string out = dir + "/mix.iamf";
  ASSERT_TRUE(exportIAMF(scene, out, "22.2", "", [&](double p) { progress.push_back(p); }));
  EXPECT_TRUE(log.has(TALVENLogLevel::info, "IAMF: 22.2 wird nicht unterstuetzt, nutze 7.1.4"));
  // The fake's output is the wrapped WAV under another name, so ffprobe can count the channels of
  // the fallback layout.
  EXPECT_EQ(ffprobe(out, "channels"), "12\n");
  EXPECT_TRUE(log.startingWith("IAMF: Loudness").empty());  // no target, no trim
  EXPECT_EQ(log.startingWith("IAMF: mix.iamf geschrieben (").size(), 1u);
  // Seven entries are the least that hold the first step, the downfold's end and the five last
  // steps as separate values; the indexing from the end below depends on it.
  ASSERT_GE(progress.size(), 7u);
  EXPECT_EQ(progress.front(), 0.05);
  EXPECT_EQ(std::vector<double>(progress.end() - 5, progress.end()), (std::vector<double>{0.62, 0.65, 0.75, 0.95, 1.0}));
  EXPECT_NEAR(progress[progress.size() - 6], 0.6, 1e-12);  // the downfold's end
  EXPECT_EQ(workFolders(), before);
}

// The trim brings the bed to the target (ffmpeg's reading) unless the true-peak
// ceiling stops it first; a silent bed stays untrimmed.
TEST_F(IAMFExport, LoudnessTrim) {
  ASSERT_TRUE(testenv::toolInstalled("ffmpeg"));
  encoder();
  {
    SCOPED_TRACE("to the target");
    LogCapture log;
    const std::string out = dir + "/quiet.iamf";
    // A 997 Hz sine of amplitude 0.03 on both channels reads about −30.5 LUFS. The trim to −14 is
    // then some 16.5 dB, under the cap of 20, and the peak ends far below the ceiling.
    ASSERT_TRUE(exportIAMF(stereoScene(sine(997, 0.03, 48000 * 4), sine(997, 0.03, 48000 * 4)), out, "2.0", "youtube"));
    ASSERT_EQ(log.startingWith("IAMF: Loudness YouTube").size(), 1u);
    EXPECT_NEAR(ebur128(out).first, -14.0, 0.1) << log.startingWith("IAMF: Loudness")[0];
  }
  {
    SCOPED_TRACE("held by the ceiling: a 20 Hz tone peaking at -4 dB, far below the target in loudness");
    LogCapture log;
    const std::string out = dir + "/deep.iamf";
    // A peak of −4 dB leaves 3 dB up to the −1 dB ceiling. The loudness weighting strongly damps
    // 20 Hz, so the target would need more than that.
    ASSERT_TRUE(exportIAMF(stereoScene(sine(20, std::pow(10.0, -4.0 / 20), 48000 * 4), std::vector<float>(48000 * 4)),
                           out, "2.0", "youtube"));
    const auto lines = log.startingWith("IAMF: Loudness ");
    ASSERT_EQ(lines.size(), 1u);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(lines[0], m, std::regex(R"(gemessen (-?[0-9.]+), Trim \+3\.0 dB, erreicht (-?[0-9.]+) LUFS)")))
        << lines[0];
    EXPECT_NEAR(std::stod(m[2]) - std::stod(m[1]), 3.0, 0.051);
    // Below −17 LUFS, 3 dB cannot reach −14, which shows that the ceiling and not the target set
    // the trim.
    EXPECT_LT(std::stod(m[1]), -17.0);
    EXPECT_NEAR(ebur128(out).second, -1.0, 0.2);
  }
  {
    SCOPED_TRACE("silent");
    LogCapture log;
    const std::string out = dir + "/silent.iamf";
    ASSERT_TRUE(exportIAMF(stereoScene(std::vector<float>(48000), std::vector<float>(48000)), out, "2.0", "youtube"));
    // Silence is reported as −70.0, the value at which the trim rule gives nothing; the export
    // still succeeds.
    EXPECT_EQ(log.startingWith("IAMF: Loudness "),
              std::vector<std::string>{"IAMF: Loudness YouTube / IAMF (Eclipsa) — gemessen -70.0, zu leise, kein Trim"});
    EXPECT_EQ(soxSamples(out, 2)[0], std::vector<int32_t>(48000, 0));
  }
}

// Failures and a cancel during the encoder leave no destination change and no
// working folder.
TEST_F(IAMFExport, FailuresAndCancel) {
  LogCapture log;
  const QStringList before = workFolders();
  const std::string out = dir + "/old.iamf";
  // A destination that already exists shows whether a failed export touches it; its text is
  // compared once after all three cases.
  std::ofstream(out) << "older export";
  const TALVENNeutralScene scene = stereoScene(sine(440, 0.1, 4800), sine(440, 0.1, 4800));
  {
    encoder("exit 4");
    EXPECT_FALSE(exportIAMF(scene, out, "5.1", ""));
    EXPECT_TRUE(log.has(TALVENLogLevel::error, "IAMF: Encoder Exit 4"));
  }
  {
    // The missing source stops the export in the downfold, ahead of the encoder.
    TALVENNeutralScene missing = sceneOf({bedOf("gone", dir + "/gone.wav", {"L", "R"})});
    EXPECT_FALSE(exportIAMF(missing, out, "5.1", ""));
    EXPECT_TRUE(log.has(TALVENLogLevel::error, "IAMF: Downfold fehlgeschlagen"));
  }
  {
    const std::string pidFile = dir + "/pid";
    // Writing to a temporary name and renaming it means the pid file is complete as soon as it
    // exists. exec keeps the shell's pid, so the recorded number is that of the sleeping process
    // itself.
    encoder("echo $$ > '" + pidFile + ".tmp'; mv '" + pidFile + ".tmp' '" + pidFile + "'; exec sleep 600");
    bool exported = true;
    // The export blocks until its tool ends, so it needs its own thread. `exported` is read only
    // after the join.
    std::thread job([&] { exported = exportIAMF(scene, out, "5.1", ""); });
    // Both conditions are needed: the script must have stored its pid, and the runner must have
    // registered the process that the cancel is to end.
    ASSERT_TRUE(testenv::processEventsUntil([&] { return fs::exists(pidFile) && runningToolProcess().has_value(); }));
    const pid_t pid = std::stoi(readFile(pidFile));
    requestJobCancel();
    job.join();
    EXPECT_FALSE(exported);
    // An ended process keeps its /proc entry until its parent has waited for it, so this also
    // checks that the tool was reaped.
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid)));
  }
  EXPECT_EQ(readFile(out), "older export");
  EXPECT_EQ(workFolders(), before);
}

}  // namespace iamf_export_test
