// The batch transform's options, output formats and bext pass-through: the
// refusal table, every container written through the adapter and judged by
// ffprobe, flac and NumPy, the bext chunk judged by its bytes, stat and
// mediainfo, and the preset rule.
#include "core/localized_text.h"
#include "export/bext_pass_through.h"
#include "export/transform_options.h"
#include "export/transform_output_format.h"
#include "export/export_fixtures.h"
#include "support/file_size_limit.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace transform_output_test {

namespace {

using namespace export_test;

// Looks the key up in the localized strings, so an expectation compares against the shipped text
// of a refusal or note and keeps holding when the wording changes.
std::string text(const char* key) { return talvenLocalized(QString::fromLatin1(key)).toStdString(); }

// Each row asks transformOutputFormat for one combination and checks the answer field by field.
// The rows also fix precedence and fallback: alac with 10 channels and float breaks two rules and
// reports the channel one, flac asked for 32 bits is written at 24, and the name mp3 yields a
// plain WAV.
TEST(TransformOutputFormat, RefusalsAndSettings) {
  struct Case {
    const char* container;
    int channels, bits;
    bool isFloat;
    const char* refusal;  // nullptr: accepted
    const char* extension;
    // For a refused row this field, the order and the written depth are mere fillers: the loop
    // leaves before it compares them.
    AudioContainer kind;
    AudioByteOrder order;
    int writtenBits;
  };
  // WAV and CAF rows expect little-endian samples and AIFF big-endian, while the FLAC and ALAC
  // rows leave the order to the container.
  const AudioByteOrder le = AudioByteOrder::little, be = AudioByteOrder::big, any = AudioByteOrder::containerDefault;
  const Case cases[] = {
      {"flac", 2, 24, true, kTransformErrFloat, "", AudioContainer::wav, any, 0},
      {"alac", 10, 24, true, kTransformErrChannels, "", AudioContainer::wav, any, 0},
      {"flac", 9, 16, false, kTransformErrChannels, "", AudioContainer::wav, any, 0},
      {"flac", 1, 24, false, nullptr, "flac", AudioContainer::flac, any, 24},  // one file of a 12-channel split
      {"flac", 8, 32, false, nullptr, "flac", AudioContainer::flac, any, 24},
      {"alac", 2, 16, false, nullptr, "m4a", AudioContainer::mp4, any, 16},
      {"aiff", 2, 24, false, nullptr, "aif", AudioContainer::aiff, be, 24},
      {"caf", 2, 24, false, nullptr, "caf", AudioContainer::caf, le, 24},
      {"wav", 2, 32, true, nullptr, "wav", AudioContainer::wav, le, 32},
      {"mp3", 2, 16, false, nullptr, "wav", AudioContainer::wav, le, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.container) + " " + std::to_string(c.channels) + " ch " + std::to_string(c.bits));
    const TALVENTransformOutputFormat f = transformOutputFormat(c.container, c.channels, c.bits, c.isFloat, 44100);
    EXPECT_EQ(f.accepted, c.refusal == nullptr);
    // An accepted format must carry an empty refusal, so both directions are checked here.
    EXPECT_EQ(f.refusal, c.refusal ? text(c.refusal) : "");
    EXPECT_EQ(f.extension, c.extension);
    if (!f.accepted) continue;
    EXPECT_EQ(f.settings.container, c.kind);
    EXPECT_EQ(f.settings.byteOrder, c.order);
    EXPECT_EQ(f.settings.bitsPerChannel, c.writtenBits);
    EXPECT_EQ(f.settings.isFloat, c.isFloat);
    EXPECT_EQ(f.settings.channelCount, c.channels);
    EXPECT_EQ(f.settings.sampleRate, 44100);
  }
}

// Every container through the writer the format names, judged by ffprobe, flac -t,
// and NumPy comparing the decoded samples with the input.
TEST(TransformOutputFormat, ContainersJudged) {
  ASSERT_TRUE(testenv::toolInstalled("flac"));
  const std::string dir = freshFolder("containers");
  // An odd count that no power-of-two block divides: a writer that pads or drops its last block
  // changes the frame count Python prints below.
  const size_t frames = 9001;
  // The channels get different arguments, so swapped or duplicated channels fail the sample
  // comparison.
  testsignals::Channels planes{testsignals::sineFrames(997, 0.7, frames, 48000),
                               testsignals::sineFrames(440, -0.4, frames, 48000)};
  {
    // The reference is planar, the whole first channel and then the second, which is why Python
    // reshapes it to (2, -1). The block closes the stream, so the bytes are on disk before Python
    // reads them.
    std::ofstream raw(dir + "/input.f32", std::ios::binary);
    for (const auto& p : planes) raw.write(reinterpret_cast<const char*>(p.data()), std::streamsize(p.size() * 4));
  }
  struct Case {
    const char* container;
    int bits;
    bool isFloat;
    const char* stream;  // codec_name, sample_fmt, bits_per_raw_sample as ffprobe shows them
    int step;            // depth of the comparison step (0: exact float)
  };
  const Case cases[] = {
      {"wav", 24, false, "pcm_s24le\n", 24}, {"wav", 32, true, "pcm_f32le\n", 0},
      {"aiff", 24, false, "pcm_s24be\n", 24}, {"caf", 24, false, "pcm_s24le\n", 24},
      {"flac", 32, false, "flac\n24\n", 24},  {"flac", 16, false, "flac\n16\n", 16},
      {"alac", 24, false, "alac\n24\n", 24},  {"alac", 16, false, "alac\n16\n", 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.container) + " " + std::to_string(c.bits));
    const TALVENTransformOutputFormat f = transformOutputFormat(c.container, 2, c.bits, c.isFloat, 48000);
    ASSERT_TRUE(f.accepted);
    // The depth is part of the name because flac and alac each appear twice and would otherwise
    // overwrite their own file.
    const std::string path = dir + "/out_" + c.container + std::to_string(c.bits) + "." + f.extension;
    std::string error;
    auto writer = AudioFileWriter::create(path, f.settings, &error);
    ASSERT_TRUE(writer) << error;
    const auto pointers = testsignals::pointers(planes);
    ASSERT_TRUE(writer->write(pointers.data(), int64_t(frames)));
    // The writer has to be closed before ffprobe, flac and ffmpeg open the path, or they could
    // read an unfinished file.
    ASSERT_TRUE(writer->close(&error)) << error;

    // A PCM codec name such as pcm_s24le already tells the depth, but "flac" and "alac" don't, so
    // those rows ask ffprobe for the raw sample bits as well.
    const bool lossless = std::string(c.container) == "flac" || std::string(c.container) == "alac";
    EXPECT_EQ(ffprobe(path, lossless ? "codec_name,bits_per_raw_sample" : "codec_name"), c.stream);
    if (std::string(c.container) == "flac") {
      EXPECT_EQ(testenv::run("flac -t -s '" + path + "'"), 0);
    }
    std::string out;
    // ffmpeg decodes to interleaved doubles, which are transposed to match the planar input. The
    // largest error may be one quantizer step of a signal spanning -1 to 1: 2^(1-16) = 2^-15 for
    // 16 bits, 2^-23 for 24. The factor 1.0001 absorbs rounding in the comparison, and step 0
    // demands equal samples for float.
    ASSERT_EQ(testenv::runPython(R"(
import subprocess, numpy as np
expected = np.fromfile(')" + dir + R"(/input.f32', dtype='<f4').reshape(2, -1).astype(np.float64)
raw = subprocess.run(['ffmpeg', '-v', 'error', '-i', ')" + path + R"(', '-f', 'f64le', '-'],
                     check=True, capture_output=True).stdout
got = np.frombuffer(raw, dtype='<f8').reshape(-1, 2).T
step = 0 if )" + std::to_string(c.step) + R"( == 0 else 2.0 ** (1 - )" + std::to_string(c.step) + R"()
print(got.shape[1], int(np.max(np.abs(got - expected)) <= step * 1.0001))
)",
                                 &out),
              0)
        << out;
    EXPECT_EQ(out, std::to_string(frames) + " 1\n");
  }
}

// A source file with a bext chunk, the bytes of that chunk, and a maker of output files to append
// it to. One Python script both builds the source and prints the payload, so the expected bytes
// don't come from the C++ code under test.
struct BextFixture {
  std::string dir, source, payloadScript;
  std::string payload;  // the bytes of the source's bext chunk body
  BextFixture() {
    dir = freshFolder("bext");
    // The upper-case extension is deliberate input: the source must still count as a WAV type for
    // the chunk to be passed on.
    source = dir + "/take.BWF";
    payloadScript = bextPayloadScript("Take five of the night", "TALVEN Tests", "A=PCM,F=48000\\r\\n");
    writeBwf(source, payloadScript);
    std::string out;
    EXPECT_EQ(testenv::runPython(payloadScript + "import sys; sys.stdout.buffer.write(payload)\n", &out), 0);
    payload = out;
  }
  // A 24-bit stereo WAV through the adapter, as the engine writes its outputs.
  std::string output(const std::string& name) const {
    const std::string path = dir + "/" + name;
    auto writer = AudioFileWriter::create(path, transformOutputFormat("wav", 2, 24, false, 48000).settings);
    EXPECT_TRUE(writer);
    // Two channels of 1001 frames at 3 bytes make 6006 bytes of samples, an even number, so the
    // sample data needs no pad byte of its own.
    testsignals::Channels planes(2, testsignals::sineFrames(500, 0.5, 1001, 48000));
    const auto pointers = testsignals::pointers(planes);
    EXPECT_TRUE(writer->write(pointers.data(), 1001));
    EXPECT_TRUE(writer->close());
    return path;
  }
};

TEST(BextPassThrough, OddPayloadIntoEveryWavOutput) {
  BextFixture f;
  // RIFF adds a pad byte after a chunk body of odd length. With an even payload the pad checks
  // below would test nothing, so the parity is asserted first.
  ASSERT_EQ(f.payload.size() % 2, 1u) << f.payload.size();
  const std::vector<std::string> outputs{f.output("a.wav"), f.output("b.wav")};
  EXPECT_EQ(passBextThrough(f.source, "wav", outputs, ""), "");
  for (const std::string& path : outputs) {
    SCOPED_TRACE(path);
    const std::string bytes = readFile(path);
    const size_t n = f.payload.size();
    // The chunk must be the last thing in the file: 4 bytes of id, 4 of size, the body and one pad
    // byte.
    const std::string chunk = bytes.substr(bytes.size() - (8 + n + 1));
    EXPECT_EQ(chunk.substr(0, 4), "bext");
    // The size is little-endian and leaves out the pad byte. Each char goes through uint8_t to
    // avoid sign extension, and the top byte is widened to 32 bits unsigned before its shift by
    // 24.
    EXPECT_EQ(uint8_t(chunk[4]) | uint8_t(chunk[5]) << 8 | uint8_t(chunk[6]) << 16 | uint32_t(uint8_t(chunk[7])) << 24,
              n);
    EXPECT_EQ(chunk.substr(8, n), f.payload);
    EXPECT_EQ(chunk.back(), '\0');
    const uint32_t riff = uint8_t(bytes[4]) | uint8_t(bytes[5]) << 8 | uint8_t(bytes[6]) << 16 |
                          uint32_t(uint8_t(bytes[7])) << 24;
    // The RIFF size counts everything after its own first 8 bytes, the new chunk and its pad
    // included, so it must have been updated by the append.
    EXPECT_EQ(riff + 8, std::stoull(testenv::commandOutput("stat -c%s '" + path + "'")));
    const std::string info = testenv::commandOutput("mediainfo '" + path + "'");
    EXPECT_NE(info.find("Take five of the night"), std::string::npos) << info;
    EXPECT_NE(info.find("TALVEN Tests"), std::string::npos) << info;
  }
}

TEST(BextPassThrough, NotesAndUntouchedOutputs) {
  BextFixture f;
  const std::string capped = "capped";
  // An output type that can't take the chunk yields the no-metadata note, but only if no note was
  // handed in; the next line shows an existing one coming back unchanged.
  EXPECT_EQ(passBextThrough(f.source, "aif", {}, ""), text(kTransformNoteNoMeta));
  EXPECT_EQ(passBextThrough(f.source, "m4a", {}, capped), capped);

  // A source without bext, or of another type, leaves the outputs byte for byte.
  const std::string plain = f.dir + "/plain.wav";
  writeSines(plain, 2, 0.1);
  const std::string renamed = f.dir + "/take.aif";
  // The same bytes under an .aif name: the source's type is judged by its extension, so its bext
  // chunk isn't picked up.
  fs::copy_file(f.source, renamed);
  const std::string out = f.output("c.wav");
  const std::string before = readFile(out);
  EXPECT_EQ(passBextThrough(plain, "wav", {out}, ""), "");
  EXPECT_EQ(passBextThrough(renamed, "wav", {out}, capped), capped);
  EXPECT_EQ(passBextThrough(f.dir + "/missing.wav", "wav", {out}, ""), "");
  EXPECT_EQ(readFile(out), before);
}

TEST(BextPassThrough, FailedAppendLeavesTheFile) {
  BextFixture f;
  const std::string failed = text(kTransformMetaFailed);
  const std::string out = f.output("d.wav");
  const std::string copy = f.dir + "/d-before.wav";
  fs::copy_file(out, copy);
  {
    // 100 spare bytes let the append begin but not finish, so it has to restore the file. The
    // block confines the limit, since the rest of the test writes more files and grows one to
    // nearly 4 GiB.
    testenv::FileSizeLimit limit(fs::file_size(out) + 100);  // the chunk cannot be written whole
    EXPECT_EQ(passBextThrough(f.source, "wav", {out}, ""), failed);
  }
  EXPECT_EQ(testenv::run("cmp -s '" + out + "' '" + copy + "'"), 0);

  // RF64 states its size elsewhere, and a file past 4 GiB after the append
  // cannot state it: neither gets the chunk.
  const std::string rf64 = f.dir + "/e.wav";
  std::string bytes = readFile(out);
  // Only the id changes, so the refusal can't come from a different layout of the file.
  bytes.replace(0, 4, "RF64");
  std::ofstream(rf64, std::ios::binary) << bytes;
  const std::span payloadBytes(reinterpret_cast<const uint8_t*>(f.payload.data()), f.payload.size());
  EXPECT_EQ(appendBextChunk(rf64, payloadBytes), failed);
  EXPECT_EQ(readFile(rf64), bytes);
  // The chunk takes 8 + 617 + 1 bytes: from an even length of 2^32 − 620 the
  // file ends at 2^32 + 6 (a size of 2^32 − 2 still fits), from 2^32 − 618 at 2^32 + 8.
    const std::string huge = f.dir + "/huge.wav";
  fs::copy_file(out, huge);
  // Here the RIFF size would have to be 2^32, one more than its 32 bits can hold. The unchanged
  // length afterwards shows that nothing stays appended.
  fs::resize_file(huge, (uint64_t{1} << 32) - 618);  // sparse
  EXPECT_EQ(appendBextChunk(huge, payloadBytes), failed);
  EXPECT_EQ(fs::file_size(huge), (uint64_t{1} << 32) - 618);
  fs::resize_file(huge, (uint64_t{1} << 32) - 620);
  EXPECT_EQ(appendBextChunk(huge, payloadBytes), "");
  EXPECT_EQ(fs::file_size(huge), (uint64_t{1} << 32) + 6);
  fs::remove(huge);
}

// A preset replaces the typed target only in lufs mode and only if its id is known: apple turns
// -30 into -16, while ebu in mode none leaves -18 and the unknown nope leaves -20.
TEST(TransformOptions, PresetResolution) {
  struct Case {
    const char* preset;
    const char* mode;
    float typed, expected;
  };
  const Case cases[] = {
      {"apple", "lufs", -30, -16}, {"apple", "peak", -30, -30}, {"", "lufs", -20, -20},
      {"nope", "lufs", -20, -20},  {"ebu", "lufs", -18, -23},   {"ebu", "none", -18, -18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.preset) + " " + c.mode);
    TALVENTransformOpts opts;
    opts.gainMode = c.mode;
    opts.targetLUFS = c.typed;
    const TALVENTransformOpts given = opts;
    TALVENTransformOpts run = resolvePreset(opts, c.preset);
    EXPECT_EQ(run.targetLUFS, c.expected);
    EXPECT_EQ(opts, given);
    // Putting the typed target back undoes the one permitted change, so equality now covers all
    // that the options' comparison looks at.
    run.targetLUFS = c.typed;
    EXPECT_EQ(run, given);  // nothing else changes
  }
  EXPECT_EQ(kDefaultTransformPresetID, "atmos");
}

}  // namespace

}  // namespace transform_output_test
