// The batch conversion engine on files sox and ffmpeg make: which sources are
// copied and which converted, what `file`, ffprobe and soxi say of every
// output, the output names, folder trees, progress, the resampled signal
// against sox's own, dither statistics, and what a failed or cancelled file
// leaves behind (nothing).
#include "core/jobs.h"
#include "support/test_env.h"
#include "syscheck/convert_batch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

namespace convert_batch_test {

namespace {

namespace fs = std::filesystem;

// The quotes keep spaces and shell characters in a path from being read by the shell, so the path
// itself must hold no single quote.
std::string quoted(const std::string& path) { return "'" + path + "'"; }

// A fresh, empty folder for one test.
std::string freshFolder(const std::string& name) {
  // Leftovers of an earlier run have to go first: an old a.wav in the output folder would push the
  // next output to a_2.wav and spoil the exact listings taken with filesBelow.
  const std::string folder = testenv::scratchFolder("convert_batch") + "/" + name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// A half-second stereo tone at the rate with sox's format options ("-b 24", "-e floating-point -b 32").
std::string soxTone(const std::string& path, int rate, const std::string& format, double seconds = 0.5) {
  // sox creates no folders itself, so this lets a caller name a nested path such as
  // root/sub/deep/y.aif directly. The extension of the path decides the container sox writes.
  fs::create_directories(fs::path(path).parent_path());
  testenv::commandOutput("sox -n -r " + std::to_string(rate) + " " + format + " -c 2 " + quoted(path) + " synth " +
                         testenv::fixedText(seconds, 2) + " sine 440 vol 0.5");
  return path;
}

// Unlike soxTone, this needs the parent folder to exist already. The rate is fixed at 48000 Hz,
// and ffmpeg's sine source gives one channel.
std::string ffmpegTone(const std::string& path, const std::string& codec) {
  testenv::commandOutput("ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=48000:duration=0.5 -c:a " +
                         codec + " " + quoted(path));
  return path;
}

// Builds settings in "stems" mode with no source folder, by position: mode, files, source folder,
// output folder, format, dither, rate. Tests that need another mode or format change the returned
// value.
ConvBatchSettings filesRun(const QStringList& files, const std::string& out, const QString& format = "24",
                           double rate = 48000, const QString& dither = "tpdf") {
  return {QStringLiteral("stems"), files, std::nullopt, QString::fromStdString(out), ConvFormat::byID(format),
          dither, rate};
}

QString q(const std::string& path) { return QString::fromStdString(path); }

// Every file below the folder, hidden ones included, as paths relative to it.
std::set<std::string> filesBelow(const std::string& folder) {
  // The set sorts the names, so the order in which the disk lists them doesn't matter. The folder
  // must exist, since the iterator throws otherwise, and empty subfolders don't show up in the
  // result.
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) names.insert(fs::relative(entry.path(), folder).string());
  return names;
}

// One source and what is expected of its output. The rows of kCases are filled by position, so the
// order of the fields matters. The name serves as the source's base name, the output's base name
// and the test's suffix, so it has to be unique and made of letters, digits and underscores.
struct CopyOrConvert {
  const char* name;
  // Read only for sources made by sox; ffmpegTone uses its own fixed rate.
  int rate;
  const char* soxFormat;   // empty: made by ffmpeg with the codec below
  const char* extension;
  const char* codec;
  const char* target;      // ConvFormat id
  // A double, so that a target can lie between whole rates: a 48000 Hz source is still copied for
  // 48000.5 and 47999.5, while 44100 against 48000 is converted.
  double targetRate;
  const char* action;
  const char* verified;
  const char* ffprobeCodec;
  // 32 for integer and float samples alike, so only ffprobeCodec (pcm_s32le or pcm_f32le) tells
  // those two apart.
  int soxiBits;
};

// Target 48 kHz unless stated: only WAVE files of the target's samples are copied.
const CopyOrConvert kCases[] = {
    {"wav48_24", 48000, "-b 24", "wav", "", "24", 48000, "copied", "48 kHz / 24-bit", "pcm_s24le", 24},
    {"wav441_24", 44100, "-b 24", "wav", "", "24", 48000, "converted", "48 kHz / 24-bit", "pcm_s24le", 24},
    {"wav48_float", 48000, "-e floating-point -b 32", "wav", "", "24", 48000, "converted", "48 kHz / 24-bit",
     "pcm_s24le", 24},
    {"float_to_32f", 48000, "-e floating-point -b 32", "wav", "", "32f", 48000, "copied", "48 kHz / float",
     "pcm_f32le", 32},
    {"int32_to_32f", 48000, "-e signed-integer -b 32", "wav", "", "32f", 48000, "converted", "48 kHz / float",
     "pcm_f32le", 32},
    {"int32_to_32i", 48000, "-e signed-integer -b 32", "wav", "", "32i", 48000, "copied", "48 kHz / 32-bit",
     "pcm_s32le", 32},
    {"wav48_to_16", 48000, "-b 24", "wav", "", "16", 48000, "converted", "48 kHz / 16-bit", "pcm_s16le", 16},
    {"half_hz_below", 48000, "-b 24", "wav", "", "24", 48000.5, "copied", "48 kHz / 24-bit", "pcm_s24le", 24},
    {"half_hz_above", 48000, "-b 24", "wav", "", "24", 47999.5, "copied", "48 kHz / 24-bit", "pcm_s24le", 24},
    {"aiff48_24", 48000, "-b 24", "aiff", "", "24", 48000, "converted", "48 kHz / 24-bit", "pcm_s24le", 24},
    {"caf48_24", 48000, "-b 24", "caf", "", "24", 48000, "converted", "48 kHz / 24-bit", "pcm_s24le", 24},
    {"flac48_24", 48000, "-b 24", "flac", "", "24", 48000, "converted", "48 kHz / 24-bit", "pcm_s24le", 24},
    {"mp3", 48000, "", "mp3", "libmp3lame", "24", 48000, "converted", "48 kHz / 24-bit", "pcm_s24le", 24},
    {"m4a", 48000, "", "m4a", "aac", "24", 48000, "converted", "48 kHz / 24-bit", "pcm_s24le", 24},
};

class CopyOrConvertTest : public ::testing::TestWithParam<CopyOrConvert> {};

TEST_P(CopyOrConvertTest, WritesAWaveFileTheJudgesAgreeOn) {
  // A missing tool ends the test here, with its name in the message, instead of as a puzzling
  // mismatch against empty output further down.
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  ASSERT_TRUE(testenv::toolInstalled("ffprobe"));
  ASSERT_TRUE(testenv::toolInstalled("soxi"));
  ASSERT_TRUE(testenv::toolInstalled("file"));
  const CopyOrConvert& c = GetParam();
  const std::string folder = freshFolder(c.name);
  const std::string source = folder + "/in/" + c.name + "." + c.extension;
  // An empty format string has the terminating zero as its first character, which sends the case
  // to ffmpeg.
  if (*c.soxFormat) {
    soxTone(source, c.rate, c.soxFormat);
  } else {
    fs::create_directories(folder + "/in");
    ffmpegTone(source, c.codec);
  }
  QVector<ConvBatchRow> rows;
  // The rows are taken from the second callback, which gets the list so far after each file; every
  // call overwrites the copy, so the last one remains. The first callback is left empty, which the
  // engine accepts.
  const ConvBatchOutcome outcome = runConvBatch(filesRun({q(source)}, folder + "/out", c.target, c.targetRate),
                                                {{}, [&](const QVector<ConvBatchRow>& r, int, float) { rows = r; }});
  EXPECT_EQ(outcome.passed, 1);
  // Has to stop the test on a mismatch, because the next line reads the first row.
  ASSERT_EQ(rows.size(), 1);
  const ConvBatchRow& row = rows[0];
  EXPECT_TRUE(row.ok);
  EXPECT_EQ(row.action, c.action);
  EXPECT_EQ(row.verified, c.verified);
  EXPECT_EQ(row.name, c.name);
  const std::string out = folder + "/out/" + c.name + ".wav";
  EXPECT_EQ(row.url, q(out));
  // Comparing the whole listing also catches an extra file, such as a temporary one left beside
  // the output. The source lies in the sibling folder "in" and so stays out of it.
  EXPECT_EQ(filesBelow(folder + "/out"), std::set<std::string>{std::string(c.name) + ".wav"});

  EXPECT_NE(testenv::commandOutput("file -b " + quoted(out)).find("RIFF (little-endian) data, WAVE audio"),
            std::string::npos);
  if (std::string(c.action) == "copied") {
    // cmp exits with 0 only when both files are the same byte for byte, so a copy must keep the
    // header and any other chunks too, not just the samples.
    EXPECT_EQ(testenv::run("cmp -s " + quoted(source) + " " + quoted(out)), 0);
  }
  // With csv=p=0 ffprobe leaves out the section name and prints both values on one line, for
  // example "pcm_s24le,48000".
  EXPECT_EQ(testenv::commandOutput("ffprobe -v error -show_entries stream=codec_name,sample_rate -of csv=p=0 " +
                                   quoted(out)),
            std::string(c.ffprobeCodec) + ",48000\n");
  EXPECT_EQ(testenv::commandOutput("soxi -b " + quoted(out)), std::to_string(c.soxiBits) + "\n");
  EXPECT_EQ(testenv::commandOutput("soxi -r " + quoted(out)), "48000\n");
}

INSTANTIATE_TEST_SUITE_P(Sources, CopyOrConvertTest, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(ConvertBatch, OutputNamesNeverReplaceAFile) {
  const std::string folder = freshFolder("names");
  const std::string wav = soxTone(folder + "/in/a.wav", 44100, "-b 24");
  const std::string flac = soxTone(folder + "/in/a.flac", 44100, "-b 24");
  // Both sources would become a.wav. The first in the list gets that name and the second the next
  // free one, a_2.wav.
  ConvBatchOutcome outcome = runConvBatch(filesRun({q(wav), q(flac)}, folder + "/out"), {});
  EXPECT_EQ(outcome.passed, 2);
  EXPECT_EQ(filesBelow(folder + "/out"), (std::set<std::string>{"a.wav", "a_2.wav"}));

  // A file already in the output folder is left as it is.
  fs::create_directories(folder + "/out2");
  // Not audio on purpose: the text read back at the end shows that the file was neither replaced
  // nor written to. With a.wav taken, the two outputs move on to a_2.wav and a_3.wav.
  std::ofstream(folder + "/out2/a.wav") << "mine";
  QVector<ConvBatchRow> rows;
  outcome = runConvBatch(filesRun({q(wav), q(flac)}, folder + "/out2"),
                         {{}, [&](const QVector<ConvBatchRow>& r, int, float) { rows = r; }});
  EXPECT_EQ(outcome.passed, 2);
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].url, q(folder + "/out2/a_2.wav"));
  EXPECT_EQ(rows[1].url, q(folder + "/out2/a_3.wav"));
  EXPECT_EQ(testenv::commandOutput("cat " + quoted(folder + "/out2/a.wav")), "mine");
}

TEST(ConvertBatch, FolderTreeKeepsItsSubfoldersAndSkipsHiddenAndOtherFiles) {
  const std::string folder = freshFolder("tree");
  soxTone(folder + "/root/x.wav", 48000, "-b 24");
  soxTone(folder + "/root/sub/deep/y.aif", 48000, "-b 24");
  soxTone(folder + "/root/.hidden.wav", 48000, "-b 24");
  // The file's own name isn't hidden here, only its folder, so the walk has to leave out hidden
  // folders as well as hidden files.
  soxTone(folder + "/root/.cache/z.wav", 48000, "-b 24");
  std::ofstream(folder + "/root/notes.txt") << "not audio";
  ConvBatchSettings settings = filesRun({}, folder + "/out");
  settings.srcMode = QStringLiteral("folder");
  settings.srcFolder = q(folder + "/root");
  // Starts at a value no run reports, so a callback that never comes can't pass for a count.
  int total = -1;
  const ConvBatchOutcome outcome = runConvBatch(settings, {[&](int n) { total = n; }, {}});
  EXPECT_EQ(total, 2);
  EXPECT_EQ(outcome.passed, 2);
  EXPECT_EQ(filesBelow(folder + "/out"), (std::set<std::string>{"x.wav", "sub/deep/y.wav"}));

  // "folder" without a folder takes the files, here none: 0 of 0.
  settings.srcFolder.reset();
  // The total still holds 2 from the first run, so the check after this one also proves that the
  // callback is called for an empty run.
  EXPECT_EQ(runConvBatch(settings, {[&](int n) { total = n; }, {}}).total, 0);
  EXPECT_EQ(total, 0);
}

TEST(ConvertBatch, ProgressStepsByFileAndAnUnknownFormatIsTwentyFourBit) {
  const std::string folder = freshFolder("progress");
  QStringList files;
  // Four files make every step a quarter, which a float holds exactly, so the progress values can
  // be compared with plain equality. The index counts from 0 while progress counts finished files:
  // index 0 goes with 0.25.
  for (const char* name : {"a", "b", "c", "d"}) files << q(soxTone(folder + "/in/" + name + ".wav", 44100, "-b 16"));
  ConvBatchSettings settings = filesRun(files, folder + "/out");
  settings.format = ConvFormat::byID(QStringLiteral("no-such-format"));
  std::vector<float> steps;
  std::vector<int> indices;
  QVector<ConvBatchRow> rows;
  const ConvBatchOutcome outcome =
      runConvBatch(settings, {{}, [&](const QVector<ConvBatchRow>& r, int index, float progress) {
                                steps.push_back(progress);
                                indices.push_back(index);
                                rows = r;
                              }});
  EXPECT_EQ(outcome.passed, 4);
  EXPECT_EQ(steps, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
  EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, 3}));
  for (const ConvBatchRow& row : rows) EXPECT_EQ(row.verified, "48 kHz / 24-bit");
  EXPECT_EQ(testenv::commandOutput("soxi -b " + quoted(folder + "/out/d.wav")), "24\n");
}

TEST(ConvertBatch, ResampledSineNullsAgainstSox) {
  const std::string folder = freshFolder("null");
  const std::string source = folder + "/in.wav";
  testenv::commandOutput("sox -n -r 44100 -b 24 -c 1 " + quoted(source) +
                         " synth 2 sine 997 vol 0.5 fade 0.1 2 0.1");
  const std::string reference = folder + "/ref.wav";
  testenv::commandOutput("sox " + quoted(source) + " -r 48000 -b 24 " + quoted(reference));
  // Dither is off so that its noise doesn't end up in the residual, which should hold only what
  // the two resamplers do differently.
  ASSERT_EQ(runConvBatch(filesRun({q(source)}, folder + "/out", "24", 48000, "off"), {}).passed, 1);
  // stats prints the residual's peak level in dBFS on its "Pk lev dB" line.
  const std::string stats = testenv::commandOutput("sox -m " + quoted(folder + "/out/in.wav") + " -v -1 " +
                                                   quoted(reference) + " -n stats 2>&1 | cat");
  const size_t at = stats.find("Pk lev dB");
  // Without this stop, npos + 9 would wrap round to 8 and the number would be read from an
  // unrelated place in the text.
  ASSERT_NE(at, std::string::npos) << stats;
  // The label is nine characters long, so the search for the number starts right behind it. A peak
  // of -100 dBFS is 0.00001 of full scale, about 84 steps of a 24-bit sample.
  EXPECT_LT(testenv::numberIn(stats.substr(at + 9)), -100) << stats;
}

// Peak and RMS of a 16-bit file in LSB, read by numpy.
std::pair<double, double> levelsInLSB(const std::string& path) {
  std::string output;
  // The samples arrive as 16-bit integers, so a value of 1 is one LSB. They become float64 before
  // squaring because 200 * 200 = 40000 no longer fits 16 bits. The check is an EXPECT since an
  // ASSERT can't be used in a function that returns a value.
  EXPECT_EQ(testenv::runPython("import numpy, scipy.io.wavfile as w\n"
                               "r, x = w.read('" + path + "')\n"
                               "x = x.astype(numpy.float64)\n"
                               "print(numpy.abs(x).max(), numpy.sqrt(numpy.mean(x * x)))\n",
                               &output),
            0);
  // The script prints the peak, a space and the RMS. If there is no space, npos + 1 wraps to 0 and
  // the second number is read from the start, so nothing throws.
  const size_t space = output.find(' ');
  return {testenv::numberIn(output), testenv::numberIn(output.substr(space + 1))};
}

TEST(ConvertBatch, TriangularDitherOnSilence) {
  const std::string folder = freshFolder("dither");
  const std::string source = folder + "/silence.wav";
  testenv::commandOutput("sox -n -r 48000 -b 24 -c 2 " + quoted(source) + " trim 0 2");
  ASSERT_EQ(runConvBatch(filesRun({q(source)}, folder + "/tpdf", "16", 48000, "tpdf"), {}).passed, 1);
  ASSERT_EQ(runConvBatch(filesRun({q(source)}, folder + "/off", "16", 48000, "off"), {}).passed, 1);
  const auto [peak, rms] = levelsInLSB(folder + "/tpdf/silence.wav");
  EXPECT_LE(peak, 2);
  // Triangular dither within one LSB either way passes half an LSB with a chance of 1/8 on each
  // side. On silence a quarter of the samples thus round to 1 or -1 and the rest to 0, and the RMS
  // is sqrt(0.25) = 0.5. Two seconds of stereo are 192000 samples, enough to stay within the
  // tolerance.
  EXPECT_NEAR(rms, 0.5, 0.05);
  EXPECT_EQ(levelsInLSB(folder + "/off/silence.wav"), std::make_pair(0.0, 0.0));
}

TEST(ConvertBatch, AFailedFileLeavesNothing) {
  const std::string folder = freshFolder("failed");
  // Put first in the list, so that the good file after it also shows that a failure doesn't end
  // the run.
  std::ofstream(folder + "/bad.wav") << "this is no audio";
  const std::string good = soxTone(folder + "/good.aif", 48000, "-b 24");
  QVector<ConvBatchRow> rows;
  const ConvBatchOutcome outcome = runConvBatch(filesRun({q(folder + "/bad.wav"), q(good)}, folder + "/out"),
                                                {{}, [&](const QVector<ConvBatchRow>& r, int, float) { rows = r; }});
  EXPECT_EQ(outcome.passed, 1);
  ASSERT_EQ(rows.size(), 2);
  // The time can't be foreseen, so it is taken from the row itself and all other fields are
  // compared. A failed row still carries the path its output would have had, although no file is
  // there.
  EXPECT_EQ(rows[0], (ConvBatchRow{0, "bad", false, "failed", "—", "—", rows[0].ms, q(folder + "/out/bad.wav")}));
  EXPECT_TRUE(rows[1].ok);
  EXPECT_EQ(filesBelow(folder + "/out"), std::set<std::string>{"good.wav"});
}

TEST(ConvertBatch, ACancelStopsBeforeTheNextFile) {
  const std::string folder = freshFolder("cancel_between");
  QStringList files;
  for (const char* name : {"a", "b", "c"}) files << q(soxTone(folder + "/in/" + name + ".wav", 44100, "-b 24"));
  beginJob();
  const ConvBatchOutcome outcome =
      runConvBatch(filesRun(files, folder + "/out"), {{}, [](const QVector<ConvBatchRow>&, int, float) {
                                                        // Raised while the first file is being reported, so
                                                        // a.wav is complete and stays, and b is not begun.
                                                        // The total remains the 3 files planned, not the
                                                        // number reached.
                                                        jobCancelRequested.store(true);
                                                      }});
  endJob();
  EXPECT_EQ(outcome.passed, 1);
  EXPECT_EQ(outcome.total, 3);
  EXPECT_EQ(filesBelow(folder + "/out"), std::set<std::string>{"a.wav"});
}

TEST(ConvertBatch, AFileCancelledWhileWrittenLeavesNothing) {
  const std::string folder = freshFolder("cancel_within");
  // Long enough that the conversion is still between blocks when the watcher
  // sees its first file appear.
  const std::string source = folder + "/in/long.wav";
  testenv::commandOutput("mkdir -p " + quoted(folder + "/in") + " && sox -n -r 48000 -b 24 -c 1 " + quoted(source) +
                         " synth 90 sine 440 vol 0.5");
  // Must exist before the watcher starts: directory_iterator throws on a missing folder, and an
  // exception leaving the thread would end the whole test program.
  fs::create_directories(folder + "/out");
  beginJob();
  std::atomic<bool> done{false};
  // Polls without a pause to catch the output as early as it can. Any entry counts, whatever its
  // name, so the test doesn't depend on what the engine calls a file it is still writing.
  std::thread watcher([&] {
    while (!done.load()) {
      for (const auto& entry : fs::directory_iterator(folder + "/out")) {
        (void)entry;
        jobCancelRequested.store(true);
        return;
      }
    }
  });
  QVector<ConvBatchRow> rows;
  // The 16-bit target differs from the 24-bit source, so the file is converted rather than copied.
  runConvBatch(filesRun({q(source)}, folder + "/out", "16"),
               {{}, [&](const QVector<ConvBatchRow>& r, int, float) { rows = r; }});
  // Set before the join, because a watcher that never saw a file would otherwise loop for ever.
  done.store(true);
  watcher.join();
  endJob();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].action, "failed");
  EXPECT_TRUE(filesBelow(folder + "/out").empty());
}

}  // namespace

}  // namespace convert_batch_test
