// The multichannel import window with real clicks and keys over WAVE files
// written byte by byte and by sox: the readings each channel count offers with
// their notes, the probe of the chunk map (no format chunk, an unreadable file
// after a good one, the length, ADM metadata), beds imported as they are and
// Ambisonics decoded first with the progress of each, and the cancels in the
// decode and in the split.
#include "core/folders.h"
#include "core/jobs.h"
#include "core/localized_text.h"
#include "core/speaker_layout.h"
#include "import/bed_window_fixture.h"
#include "support/file_text.h"
#include "support/wave_bytes.h"

#include <QDir>
#include <QToolButton>

#include <semaphore>

namespace mch_import_window_test {

using namespace bedwindow;
using testenv::fmtBody;
using testenv::waveBytes;

namespace {

QString tr(const char* key) { return talvenLocalized(QString::fromLatin1(key)); }

// A short silent 16-bit PCM WAVE of the channel count, written byte by byte.
std::string silentWave(const std::string& path, int channels, std::vector<testenv::WaveChunk> extra = {}) {
  std::vector<testenv::WaveChunk> chunks{{"fmt ", fmtBody(1, channels, 48000, 16), std::nullopt}};
  // Extra chunks go between the format and the data, so a probe has to walk past them to find the
  // length.
  for (auto& chunk : extra) chunks.push_back(std::move(chunk));
  // Ten frames of 2 bytes per channel: 6 channels give 120 bytes. Without a stated size the chunk
  // declares the length of its body.
  chunks.push_back({"data", std::string(static_cast<size_t>(channels) * 2 * 10, '\0'), std::nullopt});
  writeText(path, waveBytes("RIFF", chunks));
  return path;
}

// Files the Ambisonics decode left in the temporary base.
QStringList decodedLeft() {
  return QDir(talvenTempFolder()).entryList({QStringLiteral("talven_dec_*")}, QDir::Files);
}

std::vector<std::string> labelsOf(std::string_view layout) {
  std::vector<std::string> labels;
  for (const TLVLayoutSpeaker& speaker : speakerLayout(layout)) labels.emplace_back(speaker.label);
  return labels;
}

}  // namespace

// Picks silent files of many channel counts in one window, so each pick must also replace the
// card, notes and choice left by the one before.
TEST(MCHImportWindow, OffersTheReadingsThatFitTheChannelCount) {
  const std::string folder = freshFolder("readings");
  struct Case {
    int channels;
    std::vector<std::pair<QString, QString>> rows;  // shown text, key
  };
  // The order of the rows matters, as the first one is preselected. Ambisonics of order n has (n +
  // 1)² channels, hence 4, 9 and 16; 16 is also 9 + 1 + 6, which makes that count ambiguous.
  const Case cases[] = {
      {2, {{"2.0", "2.0"}}},
      {4, {{"FOA", "ambi1"}}},
      {6, {{"5.1", "5.1"}}},
      {8, {{"5.1.2", "5.1.2"}, {"7.1", "7.1"}}},
      {9, {{"HOA2", "ambi2"}}},
      {10, {{"5.1.4", "5.1.4"}, {"7.1.2", "7.1.2"}, {"Auro-3D 9.1", "auro9.1"}}},
      {11, {{"Auro-3D 10.1", "auro10.1"}}},
      {12, {{"7.1.4", "7.1.4"}, {"Auro-3D 11.1", "auro11.1"}}},
      {16, {{"9.1.6", "9.1.6"}, {"HOA3", "ambi3"}}},
      {24, {{QString::fromStdString(layoutDisplayName("22.2")), "22.2"}}},
      {1, {}},
      {3, {}},
      {5, {}},
      {7, {}},
  };
  MCHWindow w;
  EXPECT_GE(w.view->minimumWidth(), 520);
  EXPECT_GE(w.view->minimumHeight(), 380);
  EXPECT_FALSE(w.shows("card"));
  EXPECT_FALSE(w.find("go")->isEnabled());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channels);
    w.pick(silentWave(folder + "/ch" + std::to_string(c.channels) + ".wav", c.channels));
    EXPECT_EQ(w.model().channels(), c.channels);
    EXPECT_TRUE(w.shows("card"));
    EXPECT_EQ(w.text("fileName"), QStringLiteral("ch%1.wav").arg(c.channels));
    // Ten frames at 48,000 Hz last 10 / 48000 s, about 0.2 ms.
    EXPECT_EQ(w.text("info"), talvenLocalizedFormat(QStringLiteral("imp_mch_info"), {c.channels, 10.0 / 48000}));
    // Goes by the preselected reading only: with 16 channels this is the 9.1.6 bed, so the decode
    // target stays hidden although HOA3 is on offer.
    const bool ambi = !c.rows.empty() && c.rows[0].second.startsWith(QLatin1String("ambi"));
    EXPECT_EQ(w.shows("choice"), !c.rows.empty());
    EXPECT_EQ(w.shows("ambiTo"), ambi);
    EXPECT_EQ(w.shows("ambiNote"), ambi);
    EXPECT_EQ(w.shows("ambiguous"), c.rows.size() >= 2);
    EXPECT_EQ(w.shows("noLayout"), c.rows.empty());
    EXPECT_EQ(w.find("go")->isEnabled(), !c.rows.empty());
    if (c.rows.empty()) {
      EXPECT_EQ(w.text("noLayout"), talvenLocalizedFormat(QStringLiteral("imp_mch_nolayout"), {c.channels}));
      EXPECT_EQ(w.model().choice(), "");
      // Without a reading there is no first row, and the comparisons below would read past the end
      // of an empty list.
      continue;
    }
    EXPECT_EQ(w.rowsOf("choice"), c.rows);
    EXPECT_EQ(w.model().choice(), c.rows[0].second);
    EXPECT_EQ(w.find<QComboBox>("choice")->currentData().toString(), c.rows[0].second);
  }
  // The decode targets, "7.1.4" first chosen, kept for the next Ambisonics file.
  w.pick(silentWave(folder + "/foa.wav", 4));
  EXPECT_EQ(w.rowsOf("ambiTo"), (std::vector<std::pair<QString, QString>>{
                                    {"5.1.4", "5.1.4"}, {"7.1.4", "7.1.4"}, {"9.1.6", "9.1.6"}}));
  EXPECT_EQ(w.find<QComboBox>("ambiTo")->currentData().toString(), "7.1.4");
  // Changed from the default on purpose: only another value can show that the next pick keeps the
  // target and does not reset it.
  w.choose("ambiTo", "9.1.6");
  w.pick(silentWave(folder + "/hoa2.wav", 9));
  EXPECT_EQ(w.model().ambiTo(), "9.1.6");
  EXPECT_EQ(w.find<QComboBox>("ambiTo")->currentData().toString(), "9.1.6");
  // Choosing the second reading of an ambiguous count.
  w.pick(silentWave(folder + "/sixteen.wav", 16));
  w.choose("choice", "ambi3");
  EXPECT_EQ(w.model().choice(), "ambi3");
  // The target picker follows the chosen reading, not the channel count: it was hidden for the
  // same count while 9.1.6 was selected.
  EXPECT_TRUE(w.shows("ambiTo"));
}

// Separates a file that cannot be read, which changes nothing, from a readable WAVE that cannot be
// imported, which replaces the earlier choice.
TEST(MCHImportWindow, ProbesTheChunkMapOnly) {
  const std::string folder = freshFolder("probe");
  MCHWindow w;
  // Ctrl+O opens the panel: a good file first.
  const std::string good = silentWave(folder + "/good.wav", 6);
  // The answer is queued first, because the key press below opens the panel and takes it.
  w.script.fileAnswers.push_back(QString::fromStdString(good));
  QTest::keyClick(w.window, Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(w.script.openPanelsShown.size(), 1u);
  EXPECT_EQ(w.script.openPanelsShown[0].message, tr("imp_mch_pick"));
  EXPECT_EQ(w.text("fileName"), "good.wav");

  // No WAVE file: the good file stays chosen and importable.
  const std::string text = folder + "/notes.wav";
  // The name ends in .wav, so the refusal must come from the content.
  writeText(text, "plain text, no RIFF header\n");
  w.pick(text);
  EXPECT_EQ(w.text("status"), tr("imp_mch_unreadable"));
  EXPECT_EQ(w.model().source(), QString::fromStdString(good));
  EXPECT_EQ(w.model().choice(), "5.1");
  EXPECT_TRUE(w.find("go")->isEnabled());

  // A WAVE without a format chunk is chosen with 0 channels: no card, no import.
  const std::string bare = folder + "/bare.wav";
  // A valid RIFF container with a data chunk only: the probe succeeds, and so this file takes the
  // place of the good one.
  writeText(bare, waveBytes("RIFF", {{"data", std::string(40, '\0'), std::nullopt}}));
  w.pick(bare);
  EXPECT_EQ(w.model().channels(), 0);
  EXPECT_EQ(w.text("fileName"), "bare.wav");
  EXPECT_FALSE(w.shows("card"));
  EXPECT_FALSE(w.find("go")->isEnabled());
  EXPECT_FALSE(w.shows("status"));

  // The length from the data chunk's size alone: 36-byte frames, 100 s (a sparse file).
  struct Length {
    int channels, bits;
    uint32_t rate;
    double seconds;
  };
  // 12 channels of 24 bits make 36-byte frames. At 4 bits a sample fills no whole byte, and a rate
  // of 0 would be a division by zero; both must give a length of 0.
  for (const Length& l : {Length{12, 24, 48000, 100}, Length{12, 4, 48000, 0}, Length{12, 24, 0, 0}}) {
    SCOPED_TRACE(l.bits);
    const std::string path = folder + "/long.wav";
    // 36 × 48,000 × 100 = 172,800,000 bytes, well within the 32-bit size field of a RIFF chunk.
    const uint32_t data = 36u * 48000u * 100u;
    const std::string header =
        waveBytes("RIFF", {{"fmt ", fmtBody(1, l.channels, l.rate, l.bits), std::nullopt}, {"data", "", data}});
    writeText(path, header);
    // Extends the file to the size its header states without writing the samples, so the length is
    // tested without 170 MB of data.
    std::filesystem::resize_file(path, header.size() + data);
    w.pick(path);
    EXPECT_DOUBLE_EQ(w.model().seconds(), l.seconds);
    // A length of 0 does not make the file unreadable: the channel count is still taken from the
    // format chunk.
    EXPECT_EQ(w.model().channels(), 12);
  }

  // ADM metadata is named, and the file still imports as a bed.
  const std::string adm =
      silentWave(folder + "/scene.wav", 2, {{"axml", "<ebuCoreMain/>", std::nullopt}, {"chna", std::string(4, '\0'), std::nullopt}});
  w.pick(adm);
  // The status is a notice here, not a refusal; the choice and the import below work as for a
  // plain stereo file.
  EXPECT_EQ(w.text("status"), tr("imp_mch_adm"));
  EXPECT_EQ(w.model().choice(), "2.0");
  w.answerFolder(freshFolder("probe-project"));
  w.click("go");
  ASSERT_TRUE(testenv::processEventsUntil([&] { return w.closed(); }));
  ASSERT_EQ(w.edit.tracks().size(), 2u);
}

// Runs each source through the real steps and compares progress, file names, labels, rate and
// levels. Beds go straight to the split, while Ambisonics first passes through a temporary decoded
// file.
TEST(MCHImportWindow, ImportsBedsAsTheyAreAndAmbisonicsDecoded) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  const std::string folder = freshFolder("import");
  struct Case {
    const char* file;
    int channels;
    int rate;
    QString choice;  // empty: the first reading
    QString ambiTo;  // empty: as offered
    const char* layout;
    bool decoded;
    // 0.2 s at 48 kHz are 9,600 frames, so each step reports once and the states can be listed
    // exactly. The 44.1 kHz source leaves its progress list unchecked.
    bool oneBlock;  // the progress of one block of each step
  };
  const Case cases[] = {
      {"Concert.wav", 6, 48000, {}, {}, "5.1", false, true},
      {"Sixteen.wav", 16, 48000, {}, {}, "9.1.6", false, true},
      {"Field.wav", 4, 48000, {}, {}, "7.1.4", true, true},
      {"Hall.wav", 9, 48000, {}, "5.1.4", "5.1.4", true, true},
      {"Cd.wav", 2, 44100, {}, {}, "2.0", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string source = soxWav(folder + "/" + c.file, c.channels, 0.2, c.rate);
    const std::string project = freshFolder(std::string("project-") + c.file);
    MCHWindow w;
    w.pick(source);
    if (!c.choice.isEmpty()) w.choose("choice", c.choice);
    if (!c.ambiTo.isEmpty()) w.choose("ambiTo", c.ambiTo);
    w.answerFolder(project);
    // Leaves only the states of the job for the exact comparison below.
    w.states.clear();
    QTest::keyClick(w.window, Qt::Key_Return);
    ASSERT_TRUE(testenv::processEventsUntil([&] { return w.closed(); }));
    EXPECT_EQ(w.projectChanges, 1);
    EXPECT_EQ(w.decodes.load(), c.decoded ? 1 : 0);
    const QString job = tr("imp_mch_job"), decoding = tr("imp_mch_decoding"), splitting = tr("imp_mch_splitting"),
                  building = tr("imp_mch_building"), ok = tr("imp_mch_ok");
    // Without a decode the split has the whole stretch from 0 to 0.9; after a decode, which takes
    // the first 0.4, it begins at 0.4.
    const std::vector<State> bed{{0, job, true}, {0, splitting, true}, {0.9, splitting, true},
                                 {0.95, building, true}, {1, ok, false}};
    const std::vector<State> ambisonics{{0, job, true},         {0, decoding, true},     {0.4, decoding, true},
                                        {0.4, splitting, true}, {0.9, splitting, true}, {0.95, building, true},
                                        {1, ok, false}};
    if (c.oneBlock) {
      EXPECT_EQ(w.states, c.decoded ? ambisonics : bed);
    }
    // Checked with the window just closed: the temporary decode must be removed by the time the
    // import reports success.
    EXPECT_TRUE(decodedLeft().isEmpty());

    const std::string base = std::filesystem::path(c.file).stem().string();
    const std::vector<std::string> labels = labelsOf(c.layout);
    ASSERT_EQ(w.imported.size(), 1u);
    // These sizes are asserted because the loop indexes rows and tracks by the position of the
    // label.
    ASSERT_EQ(w.imported[0].size(), labels.size());
    ASSERT_EQ(w.edit.tracks().size(), labels.size());
    for (size_t i = 0; i < labels.size(); ++i) {
      const TLVADMClass& row = w.imported[0][i];
      SCOPED_TRACE(labels[i]);
      EXPECT_EQ(row.name, labels[i]);
      EXPECT_EQ(row.url, project + "/tracks/" + base + "_" + labels[i] + ".wav");
      EXPECT_EQ(row.kind, "bed");
      EXPECT_EQ(w.edit.tracks()[i].bedLabel, labels[i]);
      // Applies to Cd.wav as well, whose 44.1 kHz source must be converted on the way.
      EXPECT_EQ(soxInfo("-r", row.url), "48000\n");
      // A bed keeps each channel's level; the decoders leave the LFE silent.
      if (!c.decoded) {
        // Channel i of the source peaks at 0.5 / (i + 1), so the level identifies the channel.
        // Even the closest pair, 0.0333 and 0.03125 in the 16-channel file, differs by more than
        // the tolerance of 0.002.
        EXPECT_NEAR(peakOf(row.url), 0.5 / double(i + 1), 2e-3);
      } else if (labels[i] == "LFE") {
        EXPECT_EQ(peakOf(row.url), 0);
      }
    }
  }
}

// Holds either the decode or the split after its first progress report, cancels with the keyboard
// and checks that no file, row or track is left and that the window can be used again.
TEST(MCHImportWindow, CancelsInTheDecodeAndInTheSplit) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  const std::string folder = freshFolder("cancel");
  // Both steps held after their first block until the job bar's cancel is pressed.
  struct Case {
    const char* file;
    int channels;
    bool holdDecode;
    const char* status;  // key; empty: the empty text
  };
  // The end differs by step: a cancelled decode leaves the status empty, a cancelled split shows
  // the failure text.
  for (const Case& c : {Case{"Ambi.wav", 4, true, ""}, Case{"Surround.wav", 6, false, "imp_mch_failed"}}) {
    SCOPED_TRACE(c.file);
    // 1.6 s are more than one split block of 65,536 frames even at 44.1 kHz (70,560 frames), so
    // work remains after the held block.
    const std::string source = soxWav(folder + "/" + c.file, c.channels, 1.6);
    std::atomic<bool> held{false};
    std::counting_semaphore<> release(0);
    const Releaser atEnd{release};
    const auto hold = [&](const std::function<void(double)>& progress) {
      // The progress callback is copied because the returned lambda outlives this call. The flag
      // sits behind a shared pointer so that copies made by std::function share it, and so that
      // the lambda can change it without being mutable.
      return [&, progress, first = std::make_shared<bool>(true)](double fraction) {
        progress(fraction);
        if (std::exchange(*first, false)) {
          held = true;
          release.acquire();
        }
      };
    };
    MCHWindow w([&](MCHImportModel::Services& s) {
      // Only the step under test is replaced; the wrapper still calls the real function, so the
      // cancel is handled by the real code.
      if (c.holdDecode) {
        s.decode = [&](const std::string& src, int order, std::string_view key, const std::string& destination,
                       const TALVENProgress& progress) {
          return decodeAmbisonics(src, order, key, destination, hold(progress));
        };
      } else {
        s.split = [&](const std::string& input, const std::vector<TALVENSplitTarget>& targets,
                      const std::function<void(double)>& progress, double rate) {
          return splitToMonoFiles(input, targets, hold(progress), rate);
        };
      }
    });
    const std::string project = freshFolder(std::string("cancel-") + c.file);
    w.pick(source);
    w.answerFolder(project);
    w.click("go");
    ASSERT_TRUE(testenv::processEventsUntil([&] { return held.load(); }));
    // The job can be held before the event loop has shown the bar, and Escape is meant to reach
    // the bar's cancel.
    ASSERT_TRUE(testenv::processEventsUntil([&] { return w.shows("jobBar"); }));
    // Closing is locked while the job runs, which leaves Escape free to mean cancel instead of
    // close.
    EXPECT_FALSE(w.find("close")->isEnabled());
    EXPECT_FALSE(w.find("pick")->isEnabled());
    EXPECT_FALSE(w.find("go")->isEnabled());
    QTest::keyClick(w.window, Qt::Key_Escape);  // the job bar's cancel
    // Can be checked at once: the worker is still held, so nothing can have finished the job and
    // cleared the flag.
    EXPECT_TRUE(jobCancelRequested);
    EXPECT_FALSE(w.closed());
    // Released only after the flag is set, so the step finds the cancel as soon as it goes on.
    release.release();
    ASSERT_TRUE(testenv::processEventsUntil([&] { return !w.model().busy(); }));
    EXPECT_EQ(w.model().status(), *c.status ? tr(c.status) : QString());
    // The folder was given before the job began and remains the project's folder after the cancel.
    EXPECT_EQ(w.edit.projectDir(), QString::fromStdString(project));
    EXPECT_TRUE(w.edit.tracks().empty());
    EXPECT_TRUE(w.imported.empty());
    EXPECT_TRUE(decodedLeft().isEmpty());
    // Qt also reports a folder that does not exist as empty, so this holds whether or not the
    // cancelled step had created it.
    EXPECT_TRUE(QDir(QString::fromStdString(project + "/tracks")).isEmpty());
    // The flag is shared between jobs and must be cleared, or the next pass of this loop would
    // start cancelled.
    EXPECT_FALSE(jobCancelRequested);
    // Ready again: Escape closes the idle window.
    EXPECT_TRUE(w.find("close")->isEnabled());
    // The same key now closes the window, since no job is left for it to cancel.
    QTest::keyClick(w.window, Qt::Key_Escape);
    EXPECT_TRUE(w.closed());
  }
}

}  // namespace mch_import_window_test
