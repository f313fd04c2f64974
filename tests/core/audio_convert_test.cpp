// Probing and conversion judged from outside: ffprobe and soxi read the
// written files, sox's own very-high-quality resampler is the reference for
// rate conversion, and NumPy checks the dither's statistics and recomputes its
// generator independently.
#include "core/audio_convert.h"
#include "core/localized_text.h"
#include "support/file_text.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace audio_convert_test {
namespace {

// Tests call this many times and expect the files they wrote earlier to be there still, so the
// path must stay the same between calls and the folder must not be emptied. The tests share it,
// which is why each one gives its files names of its own.
std::string folder() { return testenv::scratchFolder("audio_convert"); }

// The output of a command without its final line break.
std::string sh(const std::string& command) {
  // Only the text comes back, not an exit status. A tool that fails is noticed later, when its
  // output or the file it should have written is checked.
  std::string out = testenv::commandOutput(command);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

bool exists(const std::string& path) { return QFile::exists(QString::fromStdString(path)); }

std::string ffprobe(const std::string& path, const std::string& entry) {
  // The writer options drop the section lines and the key, leaving the bare value, such as
  // "48000", which callers compare as a string or hand to std::stoll. Only the first audio stream
  // is asked.
  return sh("ffprobe -v error -select_streams a:0 -show_entries stream=" + entry + " -of default=nw=1:nk=1 '" +
            path + "'");
}

// Runs a NumPy script (with the given arguments) and returns what it prints.
std::string numpy(const std::string& name, const std::string& script, const std::string& args) {
  // The arguments go into the shell line as they are, so callers put their own quotes around
  // paths. The script's name becomes a file name, and using a name again overwrites the earlier
  // script.
  const std::string path = folder() + "/" + name + ".py";
  std::ofstream(path) << "import sys\nimport numpy as np\n" << script;
  std::string out;
  // Standard error is merged into the output so that a Python traceback appears in the failure
  // message. EXPECT is used because GoogleTest's ASSERT macros need a function that returns void;
  // callers then assert that the text parses.
  EXPECT_EQ(testenv::run("/usr/bin/python3 '" + path + "' " + args + " 2>&1", &out), 0) << out;
  return out;
}

// An empty result means success; otherwise it is the error text, so tests compare it with "" or
// with the expected message.
std::string convert(const std::string& source, const std::string& destination, double rate, int bits, bool isFloat,
                    const std::string& dither = "") {
  AudioConvertRequest request;
  request.source = source;
  request.destination = destination;
  request.sampleRate = rate;
  request.bitDepth = bits;
  request.isFloat = isFloat;
  request.ditherMode = dither;
  return convertAudioFile(request);
}

TEST(AudioConvert, OutputBlockOfTheRateConverter) {
  // The size is 65,536 source frames times the rate ratio, cut to whole frames, plus 8,192. Here
  // 65,536 · 48000 / 44100 = 71,331.7, so 71,331 + 8,192 = 79,523; rounding up would give one
  // more. The last case has a ratio of 48, but it counts as 8.
  EXPECT_EQ(convertOutputBufferFrames(44100, 48000), 79523);
  EXPECT_EQ(convertOutputBufferFrames(48000, 48000), 65536 + 8192);
  EXPECT_EQ(convertOutputBufferFrames(96000, 44100), 30105 + 8192);
  // A large ratio is converted in more passes through a bounded block.
  EXPECT_EQ(convertOutputBufferFrames(1000, 48000), 8 * 65536 + 8192);
}

TEST(AudioConvert, WrittenFilesCarryTheTargetFormat) {
  const std::string source = folder() + "/source_44k.wav";
  // Two seconds at 44,100 Hz are 88,200 frames per channel. Every expected sample count below is
  // therefore twice the target rate, for instance 2 · 22,050 = 44,100 for d.wav.
  sh("sox -n -r 44100 -c 2 -b 16 '" + source + "' synth 2 sine 440 sine 550 vol 0.5");
  struct Case {
    const char* name;
    double rate;
    int bits;
    bool isFloat;
    const char* soxBits;
    const char* soxEncoding;
    const char* codec;
    const char* samples;
  };
  // The codec column also pins the byte order: even the AIFF file holds little-endian samples,
  // though classic AIFF is big-endian. The ratio of 10 in h.wav lies above the limit of 8 on the
  // output block: 65,536 source frames become 655,360, more than the 532,480 that fit, so one
  // block of input needs several passes.
  const Case cases[] = {
      {"a.wav", 48000, 24, false, "24", "Signed Integer PCM", "pcm_s24le", "96000"},
      {"b.wav", 96000, 16, true, "32", "Floating Point PCM", "pcm_f32le", "192000"},  // float means 32 bits
      {"c.wav", 44100, 8, false, "8", "Unsigned Integer PCM", "pcm_u8", "88200"},
      {"d.wav", 22050, 32, false, "32", "Signed Integer PCM", "pcm_s32le", "44100"},
      {"e.aif", 48000, 16, false, "16", "Signed Integer PCM", "pcm_s16le", "96000"},
      {"f.caf", 88200, 24, false, "24", "Signed Integer PCM", "pcm_s24le", "176400"},
      {"g.flac", 48000, 24, false, "24", "FLAC", "flac", "96000"},
      {"h.wav", 441000, 16, false, "16", "Signed Integer PCM", "pcm_s16le", "882000"},  // ratio 10
  };
  for (const Case& c : cases) {
    const std::string out = folder() + "/" + c.name;
    SCOPED_TRACE(out);
    // Dither is asked for in every case, including the float and 32-bit ones, and must not make
    // any of them fail.
    ASSERT_EQ(convert(source, out, c.rate, c.bits, c.isFloat, "tpdf"), "");
    EXPECT_EQ(sh("soxi -r '" + out + "'"), std::to_string(static_cast<int>(c.rate)));
    EXPECT_EQ(sh("soxi -c '" + out + "'"), "2");
    EXPECT_EQ(sh("soxi -b '" + out + "'"), c.soxBits);
    EXPECT_EQ(sh("soxi -e '" + out + "'"), c.soxEncoding);
    EXPECT_EQ(sh("soxi -s '" + out + "'"), c.samples);
    EXPECT_EQ(ffprobe(out, "sample_rate"), std::to_string(static_cast<int>(c.rate)));
    EXPECT_EQ(ffprobe(out, "channels"), "2");
    EXPECT_EQ(ffprobe(out, "codec_name"), c.codec);
  }
  // Nothing but the destination is left in the folder.
  EXPECT_TRUE(QDir(QString::fromStdString(folder())).entryList({QStringLiteral(".convert-*")}, QDir::Hidden | QDir::Files).isEmpty());
}

TEST(AudioConvert, RateConversionMatchesSoxVeryHighQuality) {
  const std::string source = folder() + "/sine_44k.wav";
  // Source and result are both 32-bit float, so no rounding to integer steps adds to the measured
  // difference.
  sh("sox -n -r 44100 -c 1 -e floating-point -b 32 '" + source + "' synth 3 sine 997 vol 0.5");
  const std::string ours = folder() + "/sine_48k.wav";
  ASSERT_EQ(convert(source, ours, 48000, 32, true), "");
  // Both results become headerless little-endian floats, the form np.fromfile reads directly.
  sh("ffmpeg -y -v error -i '" + ours + "' -f f32le '" + ours + ".f32'");
  sh("sox '" + source + "' -t f32 '" + source + ".sox48k.f32' rate -v 48000");
  // Align by cross-correlation within ±64 samples, then compare away from the edges.
  const std::string residual = numpy("src_residual", R"(
a = np.fromfile(sys.argv[1], dtype='<f4').astype(np.float64)
b = np.fromfile(sys.argv[2], dtype='<f4').astype(np.float64)
n = min(len(a), len(b))
core = slice(4096, n - 4096)
best = min(range(-64, 65), key=lambda lag: np.sum((np.roll(a, lag)[core] - b[core]) ** 2))
d = np.roll(a, best)[core] - b[core]
print(len(a), best, 20 * np.log10(np.sqrt(np.mean(d ** 2)) + 1e-300))
)", "'" + ours + ".f32' '" + source + ".sox48k.f32'");
  int frames = 0, lag = 99;
  double residualDb = 0;
  ASSERT_TRUE(std::istringstream(residual) >> frames >> lag >> residualDb) << residual;  // C locale
  EXPECT_EQ(frames, 144000);
  EXPECT_EQ(lag, 0);  // both take the filter delay out
  // The level is relative to full scale. A sine of amplitude 0.5 has an RMS of about -9 dB, so the
  // difference must lie about 71 dB below the signal.
  EXPECT_LT(residualDb, -80.0);
}

TEST(AudioConvert, DitherFollowsItsGeneratorAndHasTriangularNoise) {
  // Dither alone, on silence: 2 channels, 100,000 frames, 16 bits, from the conversion's seed.
  constexpr int64_t kFrames = 100000;
  // The vectors start as zeros, so whatever they hold after the calls is the noise alone.
  std::vector<float> left(kFrames), right(kFrames);
  float* channels[] = {left.data(), right.data()};
  uint64_t state = kTPDFDitherSeed;
  // The state is passed by reference and moves on with each draw. This call takes two draws for
  // each of 2 · 50,000 samples, 200,000 in all, and the second call has to start from there.
  // Beginning again from the seed would repeat the noise in every block.
  tpdfDither(channels, 2, kFrames / 2, 16, state);
  float* rest[] = {left.data() + kFrames / 2, right.data() + kFrames / 2};
  tpdfDither(rest, 2, kFrames / 2, 16, state);  // the state carries on across blocks
  const std::string dump = folder() + "/dither.f32";
  {
    // The channels are written one after the other, not interleaved, to suit reshape(2, -1) in the
    // script. The inner scope closes the stream, so the data is on file before Python opens it.
    std::ofstream out(dump, std::ios::binary);
    out.write(reinterpret_cast<const char*>(left.data()), kFrames * 4);
    out.write(reinterpret_cast<const char*>(right.data()), kFrames * 4);
  }
  // An independent xorshift64* recomputes the first values of each call
  // (channel after channel, two draws per sample).
  const std::string verdict = numpy("dither_check", R"(
d = np.fromfile(sys.argv[1], dtype='<f4').reshape(2, -1)
lsb = np.float32(2.0 ** -15)
state = 0x9E3779B97F4A7C15
M = (1 << 64) - 1
def draw():
    global state
    state ^= state >> 12
    state ^= (state << 25) & M
    state ^= state >> 27
    return np.float32(((state * 0x2545F4914F6CDD1D) & M) >> 40) / np.float32(1 << 24)
half = d.shape[1] // 2
mismatches = 0
for block in (0, half):
    for ch in range(2):
        for i in range(half):
            u1 = draw(); u2 = draw()
            if i < 3000 and d[ch, block + i] != lsb * (u1 - u2):
                mismatches += 1
rms = np.sqrt(np.mean(d.astype(np.float64) ** 2)) / float(lsb)
print(mismatches, rms * np.sqrt(6), np.max(np.abs(d)) / float(lsb))
)", "'" + dump + "'");
  int mismatches = -1;
  double rmsTimesSqrt6 = 0, peak = 0;
  ASSERT_TRUE(std::istringstream(verdict) >> mismatches >> rmsTimesSqrt6 >> peak) << verdict;
  EXPECT_EQ(mismatches, 0);
  // Each draw is uniform over [0, 1) with variance 1/12. The difference of two has variance 1/6,
  // hence an RMS of 1/√6 ≈ 0.408 steps, and it stays strictly between -1 and 1, which bounds the
  // peak.
  EXPECT_NEAR(rmsTimesSqrt6, 1.0, 0.01);  // RMS = LSB / √6
  EXPECT_LT(peak, 1.0);

  // Depths outside 1…31 leave the samples alone.
  for (const int bits : {0, 32, -3}) {
    float one = 0.25f;
    float* single[] = {&one};
    uint64_t s = kTPDFDitherSeed;
    tpdfDither(single, 1, 1, bits, s);
    EXPECT_EQ(one, 0.25f);
    // The unchanged state shows that no draws were taken either, so such a call does not shift
    // later noise.
    EXPECT_EQ(s, kTPDFDitherSeed);
  }
}

TEST(AudioConvert, DitheredFilesAreReproducibleWithTheExpectedError) {
  // Above one block (65,536 frames) so that the generator runs across blocks.
  const std::string source = folder() + "/sine_48k_float.wav";
  // Two seconds at 48,000 Hz give 96,000 frames, one full block and part of a second. Half scale
  // leaves room for the dither without clipping.
  sh("sox -n -r 48000 -c 2 -e floating-point -b 32 '" + source + "' synth 2 sine 997 sine 1201 vol 0.5");
  struct Run {
    const char* name;
    const char* mode;
  };
  const Run runs[] = {{"tpdf1.wav", "tpdf"}, {"tpdf2.wav", "tpdf"}, {"upper.wav", "TPDF"}, {"none.wav", ""}};
  // The rate stays at 48,000 Hz, so no filter touches the signal and each written sample can be
  // compared with the source sample at the same place.
  for (const Run& run : runs) ASSERT_EQ(convert(source, folder() + "/" + run.name, 48000, 16, false, run.mode), "");
  // Equal bytes require each conversion to start its generator from the same seed; a state kept
  // between conversions would make the second file differ.
  EXPECT_EQ(readFile(folder() + "/tpdf1.wav"), readFile(folder() + "/tpdf2.wav"));
  EXPECT_EQ(readFile(folder() + "/upper.wav"), readFile(folder() + "/none.wav"));  // only "tpdf" dithers
  // Total error against the float source in 16-bit steps: rounding alone gives
  // LSB/√12 ≈ 0.289; with TPDF dither it is LSB/2 whatever the signal.
  sh("ffmpeg -y -v error -i '" + source + "' -f f32le '" + source + ".f32'");
  const std::string script = R"(
x = np.fromfile(sys.argv[1], dtype='<f4').astype(np.float64)
y = np.fromfile(sys.argv[2], dtype='<i2').astype(np.float64) / 32768.0
e = (y - x) * 32768.0
print(np.sqrt(np.mean(e ** 2)), np.max(np.abs(e)), abs(np.mean(e)))
)";
  for (const char* name : {"tpdf1.wav", "none.wav"}) {
    SCOPED_TRACE(name);
    const std::string out = folder() + "/" + name;
    sh("ffmpeg -y -v error -i '" + out + "' -f s16le '" + out + ".s16'");
    const std::string stats = numpy("dither_error", script, "'" + source + ".f32' '" + out + ".s16'");
    double rms = 0, peak = 0, mean = 1;
    ASSERT_TRUE(std::istringstream(stats) >> rms >> peak >> mean) << stats;
    const bool dithered = std::string(name) == "tpdf1.wav";
    // The variances add up: 1/12 from rounding and 1/6 from the dither make 1/4, an RMS of 0.5.
    // The tolerance of 0.025 keeps that well apart from 0.289. The peak follows likewise: up to 1
    // step of dither plus half a step of rounding is 1.5.
    EXPECT_NEAR(rms, dithered ? 0.5 : 1 / std::sqrt(12.0), 0.025);
    EXPECT_LE(peak, dithered ? 1.5 : 0.5);
    EXPECT_LT(mean, 0.01);
  }
}

TEST(AudioConvert, ProbesFilesOfOtherWriters) {
  struct Case {
    const char* name;
    const char* make;  // $F is the file
    int bits;
    bool isFloat;
    const char* framesBy;  // "stream" (ffprobe duration_ts) or "decode" (ffmpeg's decoded count)
  };
  // Compressed formats report 0 bits, and that includes the FLAC file although it is written with
  // 24. Only the PCM and float files give a depth.
  const Case cases[] = {
      {"p.m4a", "ffmpeg -y -v error -f lavfi -i sine=f=440:d=3.5:r=44100 -ac 2 -c:a aac $F", 0, false, "stream"},
      {"p.mp3", "ffmpeg -y -v error -f lavfi -i sine=f=440:d=3.5:r=48000 -ac 2 -c:a libmp3lame $F", 0, false,
       "decode"},
      {"p.flac", "sox -n -r 96000 -c 3 -b 24 $F synth 3.5 sine 440", 0, false, "stream"},
      {"p.wav", "sox -n -r 88200 -c 1 -b 24 $F synth 3.5 sine 440", 24, false, "stream"},
      {"f.wav", "sox -n -r 48000 -c 2 -e floating-point -b 32 $F synth 1 sine 440", 32, true, "stream"},
  };
  for (const Case& c : cases) {
    const std::string path = folder() + "/" + c.name;
    SCOPED_TRACE(path);
    std::string command = c.make;
    command.replace(command.find("$F"), 2, "'" + path + "'");
    sh(command);
    const auto info = audioFileInfo(path);
    ASSERT_TRUE(info);
    EXPECT_EQ(std::to_string(static_cast<int>(info->sampleRate)), ffprobe(path, "sample_rate"));
    EXPECT_EQ(std::to_string(info->channels), ffprobe(path, "channels"));
    EXPECT_EQ(info->bits, c.bits);
    EXPECT_EQ(info->isFloat, c.isFloat);
    // A stream's duration_ts counts frames only if its time base is one over the sample rate. For
    // MP3, ffmpeg uses a finer time base, so that file is decoded to floats and its bytes are
    // counted: 1,344,000 bytes / 4 / 2 channels would be 168,000 frames.
    const int64_t frames =
        std::string(c.framesBy) == "stream"
            ? std::stoll(ffprobe(path, "duration_ts"))
            : std::stoll(sh("ffmpeg -v error -i '" + path + "' -f f32le - | wc -c")) / 4 / info->channels;
    EXPECT_EQ(info->frames, frames);
    EXPECT_DOUBLE_EQ(info->seconds, static_cast<double>(frames) / info->sampleRate);
  }

  const std::string empty = folder() + "/empty.wav";
  // The trim leaves a valid header with no audio. Such a file still counts as readable and reports
  // zero frames and zero seconds, whereas a text file or a missing one gives no info at all.
  sh("sox -n -r 48000 -c 2 -b 16 '" + empty + "' trim 0 0");
  const auto none = audioFileInfo(empty);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->frames, 0);
  EXPECT_EQ(none->seconds, 0);
  const std::string text = folder() + "/readme.txt";
  std::ofstream(text) << "no audio here\n";
  EXPECT_FALSE(audioFileInfo(text));
  EXPECT_FALSE(audioFileInfo(folder() + "/missing.flac"));
}

TEST(AudioConvert, CancelStopsSameRateCopiesOnly) {
  const std::string source = folder() + "/cancel_src.wav";
  sh("sox -n -r 48000 -c 1 -b 16 '" + source + "' synth 1 sine 440");
  // The shared job-cancel flag is the one asked by default.
  TALVENJobScope job;
  jobCancelRequested = true;
  // Depth, float flag and dither are left at the request's own defaults; only the rate decides
  // which way the conversion goes.
  AudioConvertRequest request;
  request.source = source;
  request.destination = folder() + "/cancelled.wav";
  request.sampleRate = 48000;
  EXPECT_EQ(convertAudioFile(request), "job_aborted");
  EXPECT_FALSE(exists(request.destination));
  // The cancel flag is still raised here. With a new rate the conversion runs to its end
  // regardless, and one second gives the full 44,100 frames.
  request.destination = folder() + "/not_cancelled.wav";
  request.sampleRate = 44100;
  EXPECT_EQ(convertAudioFile(request), "");
  EXPECT_EQ(sh("soxi -s '" + request.destination + "'"), "44100");
}

TEST(AudioConvert, FailuresReturnTheirResolvedKeysAndKeepOlderFiles) {
  const std::string source = folder() + "/fail_src.flac";
  sh("sox -n -r 48000 -c 2 -b 24 '" + source + "' synth 4 sine 440");
  // The same source cut in half: its header promises audio that is not there.
  const std::string cut = folder() + "/fail_cut.flac";
  sh("head -c $(( $(stat -c %s '" + source + "') / 2 )) '" + source + "' > '" + cut + "'");
  const std::string kept = folder() + "/kept.wav";
  ASSERT_EQ(convert(source, kept, 48000, 16, false), "");
  // These bytes are the reference for the end of the test, after two failing conversions have
  // aimed at the same file.
  const std::string keptBytes = readFile(kept);

  // The prefix proves that a message went through the lookup and is not the bare key. The lookup
  // is global, so it has to be cleared before the last check and before other tests that expect
  // bare keys.
  languageLookup.fill([](const QString& key) { return QStringLiteral("T:") + key; });
  struct Case {
    const char* label;
    std::string source, destination;
    double rate;
    int bits;
    const char* expected;
  };
  // The cut source is tried with the same rate and with a new one because both ways of converting
  // must notice the missing audio. Those two cases write over kept.wav; x.wav is the target of
  // cases that must leave nothing behind.
  const Case cases[] = {
      {"missing source", folder() + "/nothing.wav", folder() + "/x.wav", 48000, 24, "T:convert_read_failed"},
      {"cut source, same rate", cut, kept, 48000, 16, "T:convert_read_failed"},
      {"cut source, new rate", cut, kept, 44100, 16, "T:convert_read_failed"},
      {"no rate", source, folder() + "/x.wav", 0, 24, "T:convert_format_failed"},
      {"unwritable container", source, folder() + "/x.mp3", 48000, 16, "T:convert_write_failed"},
      {"unwritable depth", source, folder() + "/x.wav", 48000, 20, "T:convert_write_failed"},
      {"no folder", source, folder() + "/none/x.wav", 48000, 24, "T:convert_write_failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A failed EXPECT lets the loop go on, so the remaining cases still run and the lookup is
    // still cleared; an ASSERT would return from the test before that.
    EXPECT_EQ(convert(c.source, c.destination, c.rate, c.bits, false), c.expected);
  }
  languageLookup.clear();
  EXPECT_EQ(readFile(kept), keptBytes);  // a failed conversion leaves an older file whole
  EXPECT_FALSE(exists(folder() + "/x.wav"));
  EXPECT_TRUE(QDir(QString::fromStdString(folder())).entryList({QStringLiteral(".convert-*")}, QDir::Hidden | QDir::Files).isEmpty());
  EXPECT_EQ(convert(cut, kept, 48000, 16, false), "convert_read_failed");  // without a lookup, the key itself
}

}  // namespace

}  // namespace audio_convert_test
