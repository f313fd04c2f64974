// The per-file probe and measuring pass on files written by sox and ffmpeg.
#include "analysis/doc_file.h"
#include "analysis_fixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cstring>
#include <functional>

namespace doc_file_test {
namespace {

using fixtures::quoted;

// The static local resolves the folder once, and every helper and test here then shares it. File
// names must therefore differ: the table below creates all its files before it reads the first, so
// two cases with one name would both see the file written last.
QString dir() {
  static const QString folder = fixtures::folder("docfile");
  return folder;
}

// Samples (interleaved) written by sox as a file: `sox -D -t f32 <raw> <options> <file>`.
QString fromSamples(const QString& name, const std::vector<float>& samples, int channels,
                    const std::string& options) {
  // The raw file holds only sample bytes in the host's order, with no header to describe them.
  const QString raw = dir() + "/" + name + ".f32";
  EXPECT_TRUE(fixtures::writeBytes(raw, std::span(reinterpret_cast<const uint8_t*>(samples.data()),
                                                  samples.size() * sizeof(float))));
  const QString path = dir() + "/" + name;
  // Since the raw input has no header, its type, rate and channel count must stand before its
  // name, while the caller's options follow it and so apply to the output. -D turns dither off;
  // dither would put noise into digital silence and change exact sample values.
  EXPECT_EQ(testenv::run("sox -D -t f32 -r 48000 -c " + std::to_string(channels) + " " + quoted(raw) + " " +
                         options + " " + quoted(path) + " 2>&1"),
            0);
  return path;
}

// Runs a shell command in which the first "OUT" stands for the quoted path of the new file. The
// command must contain that word, and no path put in front of it may. Standard error is joined to
// the output so that a failed run shows the tool's own message.
QString fromCommand(const QString& name, const std::string& command) {
  const QString path = dir() + "/" + name;
  std::string output;
  const std::string line = command.substr(0, command.find("OUT")) + quoted(path) +
                           command.substr(command.find("OUT") + 3) + " 2>&1";
  EXPECT_EQ(testenv::run(line, &output), 0) << line << "\n" << output;
  return path;
}

std::vector<float> concat(std::initializer_list<std::vector<float>> parts) {
  std::vector<float> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}
std::vector<float> repeat(float value, size_t count) { return std::vector<float>(count, value); }

// Appends an "axml" chunk to a RIFF WAVE file and corrects the RIFF size.
void addAxml(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  // Reading everything leaves the file position at the end, which is why the write below has to
  // seek back first.
  QByteArray bytes = file.readAll();
  const QByteArray body = "<ebuCoreMain/>\n";  // an even length: no pad byte
  // A chunk is a four-letter id, a 32-bit little-endian size and the body. The size is copied as
  // it lies in memory, so this relies on a little-endian host.
  bytes += "axml";
  const uint32_t size = uint32_t(body.size());
  bytes += QByteArray(reinterpret_cast<const char*>(&size), 4) + body;
  // The size field at offset 4 counts what follows it, hence the file length minus the 8 bytes of
  // the id and the field itself. With the old value the new chunk would lie outside the RIFF form.
  const uint32_t riff = uint32_t(bytes.size() - 8);
  std::memcpy(bytes.data() + 4, &riff, 4);
  file.seek(0);
  file.write(bytes);
}

TEST(DocFile, ProbeAndMeasureFilesOfOtherWriters) {
  for (const char* tool : {"sox", "ffmpeg"})
    ASSERT_TRUE(testenv::toolInstalled(tool));
  const QString sine16 = fromCommand("sine16.wav", "sox -D -n -r 48000 -c 1 -b 16 OUT synth 1 sine 440 vol 0.5");
  // Widening 16-bit samples without dither leaves the low 8 of the 24 bits zero, so the file
  // differs from its source in width but not in content.
  const QString padded24 = fromCommand("padded24.wav", "sox -D " + quoted(sine16) + " -b 24 OUT");
  const QString sineAiff = fromCommand("sine16.aiff", "sox -D " + quoted(sine16) + " OUT");
  const QString stereoSame = fromCommand("dual.wav", "sox -D -n -r 48000 -c 2 -b 16 OUT synth 0.5 sine 440");
  auto differing = fixtures::sine(24000, 2, 440, 48000);
  // Left samples sit at even indices and right ones at odd. The right channel becomes a copy of
  // the left, then frame 12345 alone (index 24691) is raised by 0.25, far enough in that comparing
  // just the start of the channels would miss it.
  for (size_t i = 0; i < 24000; ++i) differing[2 * i + 1] = differing[2 * i];
  differing[2 * 12345 + 1] += 0.25f;
  // Without "always" ffmpeg would write a plain RIFF header for so short a file.
  const QString rf64 = fromCommand("rf64.wav", "ffmpeg -v error -y -f lavfi -i sine=440:d=0.2 -rf64 always OUT");
  const QString withADM = fromCommand("adm.wav", "sox -D -n -r 48000 -c 1 -b 24 OUT synth 0.2 sine 440");
  addAxml(withADM);
  const QString text = dir() + "/notes.wav";
  // The 9 is the length of the text without its terminating zero. The name ends in .wav although
  // the content has no header.
  ASSERT_TRUE(fixtures::writeBytes(text, std::span(reinterpret_cast<const uint8_t*>("just text"), 9)));
  const QString truncated = fromCommand("cut.flac", "sox -D -n -r 48000 -c 2 -b 16 OUT synth 2 sine 440");
  // The FLAC header at the front survives the cut and still declares 2 s, or 96000 frames. So the
  // probe succeeds, and the damage shows only when the audio is decoded.
  QFile(truncated).resize(QFile(truncated).size() / 2);

  using Check = std::function<void(const TLVDocFile&)>;
  // The two errors are separate because a file can pass the probe and still fail the measuring
  // pass. An empty check means that only the errors and the name are compared.
  struct Case {
    const char* what;
    QString path;
    std::string probeErr, measureErr;
    Check check;
  };
  // The commands inside the initialisers run while this array is built, so all the files exist
  // before the loop probes the first one.
  const Case cases[] = {
      {"16-bit sine", sine16, "", "",
       [](const TLVDocFile& d) {
         EXPECT_EQ(d.bits, 16);
         EXPECT_EQ(d.usedBits, 16);
         EXPECT_EQ(d.channels, 1);
         EXPECT_FALSE(d.isFloat);
         EXPECT_EQ(d.clipRuns, 0);
         EXPECT_FALSE(d.silent);
         EXPECT_FALSE(d.dualMono);
         // The sine has amplitude 0.5, and 20 * log10(0.5) is -6.02.
         EXPECT_NEAR(d.peakDB, -6.02, 0.01);
         // One second gives 100 envelope values, so each covers 10 ms or 480 frames. That is more
         // than four periods of 440 Hz, and the value near 0.5 shows that an entry holds the
         // window's peak, not its mean.
         EXPECT_EQ(d.env.size(), 100u);
         EXPECT_NEAR(d.env[50], 0.5, 0.01);
         EXPECT_EQ(d.frames, 48000);
       }},
      {"the same audio padded to 24 bits", padded24, "", "",
       [](const TLVDocFile& d) {
         EXPECT_EQ(d.bits, 24);
         EXPECT_EQ(d.usedBits, 16);
       }},
      {"24 bits with real low bits",
       fromCommand("real24.wav", "sox -D -n -r 48000 -c 1 -b 24 OUT synth 1 sine 441 vol 0.3"), "", "",
       [](const TLVDocFile& d) { EXPECT_EQ(d.usedBits, 24); }},
      {"float", fromCommand("float.wav", "sox -D " + quoted(sine16) + " -e floating-point -b 32 OUT"), "", "",
       [](const TLVDocFile& d) {
         EXPECT_TRUE(d.isFloat);
         // Float files report 0 used bits, even here, where the samples came from a 16-bit file.
         EXPECT_EQ(d.usedBits, 0);
       }},
      {"float in the extensible format, on the 16-bit grid",
       fromCommand("ext.wav", "ffmpeg -v error -y -i " + quoted(sine16) + " -ac 4 -c:a pcm_f32le OUT"), "", "",
       [](const TLVDocFile& d) {
         EXPECT_EQ(d.channels, 4);
         // With more than two channels the format tag only says "extensible", and the real sample
         // type stands in the subformat field, which has to be read for this to hold.
         EXPECT_TRUE(d.isFloat);
         EXPECT_EQ(d.usedBits, 0);
       }},
      {"digital silence", fromSamples("silent.wav", repeat(0, 24000), 1, "-b 16"), "", "",
       [](const TLVDocFile& d) {
         EXPECT_TRUE(d.silent);
         // A wholly silent file counts its full length, 24000 / 48000 = 0.5 s, as leading silence
         // and none as trailing, so the same frames are not counted twice.
         EXPECT_DOUBLE_EQ(d.leadSilence, 0.5);
         EXPECT_EQ(d.tailSilence, 0.0);
         // Measured silence reads -120, which keeps it apart from the -144 of a file whose
         // measurement failed.
         EXPECT_EQ(d.peakDB, -120.0f);
         EXPECT_EQ(d.env, std::vector<float>(50, 0.0f));
       }},
      {"silence, DC, silence",
       fromSamples("dc.wav", concat({repeat(0, 24000), repeat(0.5f, 48000), repeat(0, 12000)}), 1, "-b 16"), "", "",
       [](const TLVDocFile& d) {
         EXPECT_FALSE(d.silent);
         EXPECT_DOUBLE_EQ(d.leadSilence, 0.5);
         EXPECT_DOUBLE_EQ(d.tailSilence, 0.25);
         // The offset is the mean over the whole file, silence included: 0.5 for 1 s out of 0.5 +
         // 1 + 0.25 = 1.75 s gives about 0.2857.
         EXPECT_NEAR(d.dcMax, 0.5 / 1.75, 1e-6);
         EXPECT_NEAR(d.peakDB, -6.0206, 1e-3);
       }},
      {"two clip runs: 2 + 3 loud frames, then 4",
       fromSamples("clips.wav",
                   concat({repeat(0, 10), {1, 1, 0.5f, 1, 1, 1}, repeat(0, 5), repeat(-1, 4), repeat(0, 10)}), 1,
                   "-b 16"),
       "", "", [](const TLVDocFile& d) { EXPECT_EQ(d.clipRuns, 2); }},
      {"clips of 2, a quiet frame, 2 again",
       fromSamples("clips2.wav", concat({repeat(0, 10), {1, -1, 0.5f, 1, 1}, repeat(0, 10)}), 1, "-b 16"), "", "",
       [](const TLVDocFile& d) { EXPECT_EQ(d.clipRuns, 0); }},
      {"one run of 10 loud frames",
       fromSamples("clips10.wav", concat({repeat(0, 10), repeat(1, 10), repeat(0, 10)}), 1, "-b 24"), "", "",
       [](const TLVDocFile& d) { EXPECT_EQ(d.clipRuns, 1); }},
      {"one sounding frame in the middle", fromSamples("lone.wav", concat({repeat(0, 24000), {0.5f}, repeat(0, 23999)}),
                                                        1, "-b 16"),
       "", "",
       [](const TLVDocFile& d) {
         EXPECT_FALSE(d.silent);
         EXPECT_DOUBLE_EQ(d.leadSilence, 0.5);
         // The sounding frame belongs to neither silence: 24000 frames before it and 23999 after
         // it make up the 48000 with it.
         EXPECT_DOUBLE_EQ(d.tailSilence, 23999.0 / 48000);
       }},
      {"44.1 kHz, 200 windows and a part",
       fromCommand("env441.wav", "sox -D -r 44100 -n -c 1 -b 16 OUT synth 88420s sine 440"), "", "",
       [](const TLVDocFile& d) {
         EXPECT_EQ(d.frames, 88420);
         // A 10 ms window is 441 frames here. 200 windows take 88200 frames, and the remaining 220
         // get an entry of their own.
         EXPECT_EQ(d.env.size(), 201u);
       }},
      {"identical channels", stereoSame, "", "", [](const TLVDocFile& d) { EXPECT_TRUE(d.dualMono); }},
      {"three identical channels",
       fromCommand("three.wav", "sox -D -n -r 48000 -c 3 -b 16 OUT synth 0.2 sine 440 sine 440 sine 440"), "", "",
       [](const TLVDocFile& d) { EXPECT_FALSE(d.dualMono); }},
      {"one differing sample", fromSamples("differ.wav", differing, 2, "-b 24"), "", "",
       [](const TLVDocFile& d) { EXPECT_FALSE(d.dualMono); }},
      {"RF64", rf64, "", "",
       [](const TLVDocFile& d) {
         EXPECT_TRUE(d.isRF64);
         EXPECT_FALSE(d.hasADM);
       }},
      {"ADM metadata", withADM, "", "",
       [](const TLVDocFile& d) {
         EXPECT_FALSE(d.isRF64);
         EXPECT_TRUE(d.hasADM);
       }},
      {"not audio", text, "sd_err_unreadable", "sd_err_unreadable", {}},
      {"empty", fromCommand("empty.wav", "sox -n -r 48000 -c 1 -b 16 OUT trim 0 0"), "", "sd_err_empty", {}},
      {"audio breaks off early", truncated, "", "sd_err_unreadable",
       [](const TLVDocFile& d) {
         // What was read before the break is not reported as the file's.
         EXPECT_EQ(d.peakDB, -144.0f);
         EXPECT_EQ(d.clipRuns + d.usedBits, 0);
         EXPECT_TRUE(d.env.empty() && d.audioHash.empty());
         // The frame count comes from the header through the probe, so it stays at the declared
         // length although decoding stopped early.
         EXPECT_EQ(d.frames, 96000);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TLVDocFile doc = TLVDocFile::probe(c.path.toStdString());
    EXPECT_EQ(doc.err, c.probeErr);
    EXPECT_EQ(doc.name, c.path.section('/', -1).toStdString());
    // For the text file both steps must give the same error, so one left over from the probe would
    // hide a measuring pass that reports nothing.
    if (!doc.err.empty()) doc.err.clear();  // measure reports on its own
    doc.measure();
    EXPECT_EQ(doc.err, c.measureErr);
    // Calling an empty std::function would throw.
    if (c.check) c.check(doc);
    if (doc.err.empty()) {
      // A 64-bit hash written as hex digits, leading zeros included. It is checked only after
      // success, since a failed pass leaves it empty.
      EXPECT_EQ(doc.audioHash.size(), 16u);
      EXPECT_DOUBLE_EQ(doc.seconds, double(doc.frames) / doc.rate);
    }
  }
}

TEST(DocFile, HashCoversTheDecodedAudioOnly) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  const QString wav = fromCommand("hash.wav", "sox -D -n -r 44100 -c 2 -b 16 OUT synth 0.3 sine 300 sine 500");
  const QString aiff = fromCommand("hash.aiff", "sox -D " + quoted(wav) + " OUT");
  const QString wider = fromCommand("hash24.wav", "sox -D " + quoted(wav) + " -b 24 OUT");
  TLVDocFile a = TLVDocFile::probe(wav.toStdString()), b = TLVDocFile::probe(aiff.toStdString()),
             c = TLVDocFile::probe(wider.toStdString());
  a.measure();
  b.measure();
  c.measure();
  // AIFF stores its samples big-endian, so equal hashes show that the decoded values are hashed
  // and not the stored bytes.
  EXPECT_EQ(a.audioHash, b.audioHash);
  // A 16-bit value v becomes v * 256 in 24 bits, and v / 32768 equals v * 256 / 8388608, so both
  // decode to the same float.
  EXPECT_EQ(a.audioHash, c.audioHash);
  // One sample a step lower.
  const QString changed = fromCommand("hash_changed.wav", "sox -D " + quoted(wav) + " OUT");
  {
    // The inner scope closes the file, which flushes the edit to disk before the probe opens it.
    QFile file(changed);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 at = file.size() - 2;  // the last sample of the right channel
    file.seek(at);
    const QByteArray sample = file.read(2);
    int16_t v = 0;
    std::memcpy(&v, sample.constData(), 2);
    // The lowest value goes up by one instead, because stepping down from -32768 would wrap to
    // 32767.
    v = int16_t(v == -32768 ? v + 1 : v - 1);
    // The read moved the position past the sample; writing from there would lengthen the file
    // instead of changing it.
    file.seek(at);
    file.write(reinterpret_cast<const char*>(&v), 2);
  }
  TLVDocFile d = TLVDocFile::probe(changed.toStdString());
  d.measure();
  EXPECT_EQ(d.err, "");
  EXPECT_NE(d.audioHash, a.audioHash);

  // An independent computation: FNV-1a 64 over the float32 bytes of sample / 32768.
  std::string expected;
  // The wave module returns the interleaved 16-bit samples in file order. Python integers have no
  // fixed width, so the mask cuts each product to 64 bits, and end='' keeps a newline out of the
  // compared text.
  const std::string script =
      "import struct,wave\n"
      "w=wave.open(" + quoted(wav) + "); d=w.readframes(w.getnframes())\n"
      "h=0xcbf29ce484222325\n"
      "for (v,) in struct.iter_unpack('<h', d):\n"
      "  for b in struct.pack('<f', v/32768.0): h=((h^b)*0x100000001b3)&0xffffffffffffffff\n"
      "print('%016x' % h, end='')\n";
  ASSERT_EQ(testenv::runPython(script, &expected), 0);
  EXPECT_EQ(a.audioHash, expected);
}

// Peak, DC and the bits in use as sox stats reads them; RF64 and ADM as sndfile-info lists the chunks.
TEST(DocFile, AgreesWithSoxStatsAndSndfileInfo) {
  for (const char* tool : {"sox", "sndfile-info", "ffmpeg"})
    ASSERT_TRUE(testenv::toolInstalled(tool));
  const QString sine16 = fromCommand("judged16.wav", "sox -D -n -r 48000 -c 1 -b 16 OUT synth 1 sine 440 vol 0.5 dcshift 0.01");
  const QString files[] = {
      sine16,
      fromCommand("judged_padded.wav", "sox -D " + quoted(sine16) + " -b 24 OUT"),
      fromCommand("judged24.wav", "sox -D -n -r 48000 -c 1 -b 24 OUT synth 1 sine 441 vol 0.3 dcshift -0.02"),
      fromSamples("judged_dc.wav", concat({repeat(0, 2400), repeat(0.25f, 4800), repeat(-0.125f, 2400)}), 1, "-b 16"),
  };
  // sox prints its statistics on standard error, hence the redirection before grep. The label is
  // then stripped, so that the number looked for is the first thing left on the line.
  const auto stat = [](const QString& path, const std::string& label) {
    return testenv::commandOutput("sox " + quoted(path) + " -n stats 2>&1 | grep '^" + label + "' | sed 's/^" +
                                  label + " *//'");
  };
  for (const QString& path : files) {
    SCOPED_TRACE(path.toStdString());
    TLVDocFile doc = TLVDocFile::probe(path.toStdString());
    doc.measure();
    ASSERT_EQ(doc.err, "");
    EXPECT_NEAR(doc.peakDB, testenv::numberIn(stat(path, "Pk lev dB")), 0.01);
    // sox gives the offset with its sign while dcMax is a magnitude: the file shifted by -0.02
    // must read about 0.02. The last file's mean is (0.25 * 4800 - 0.125 * 2400) / 9600 = 0.09375.
    EXPECT_NEAR(doc.dcMax, std::abs(testenv::numberIn(stat(path, "DC offset"))), 1e-5);
    // sox's "Bit-depth" ends in the bits down to the lowest one in use; the last
    // file uses only a few, which the record calls 16.
    if (path != files[3]) {
      const std::string depth = stat(path, "Bit-depth");
      // From a text such as "16/24" this takes the part after the slash. Without a slash, find
      // returns npos, adding 1 wraps to 0, and the whole text is used.
      EXPECT_EQ(doc.usedBits, int(testenv::numberIn(depth.substr(depth.find('/') + 1))));
    }
  }

  const QString rf64 = fromCommand("judged.rf64.wav", "ffmpeg -v error -y -f lavfi -i sine=440:d=0.2 -rf64 always OUT");
  const QString adm = fromCommand("judged_adm.wav", "sox -D -n -r 48000 -c 1 -b 24 OUT synth 0.2 sine 440");
  addAxml(adm);
  // The plain file carries neither mark and the other two carry one each, so a flag that is set
  // wrongly shows up as well as one that is missed.
  for (const QString& path : {rf64, adm, sine16}) {
    SCOPED_TRACE(path.toStdString());
    // Both flags are known from the probe alone; no measuring pass is needed.
    const TLVDocFile doc = TLVDocFile::probe(path.toStdString());
    // The listing repeats the file's path, so the paths must not contain "RF64" or "axml"
    // themselves. The search is case-sensitive, which is why "rf64" in a name does no harm.
    const std::string listing = testenv::commandOutput("sndfile-info " + quoted(path));
    EXPECT_EQ(doc.isRF64, listing.find("RF64") != std::string::npos);
    EXPECT_EQ(doc.hasADM, listing.find("axml") != std::string::npos);
  }
}

}  // namespace

}  // namespace doc_file_test
