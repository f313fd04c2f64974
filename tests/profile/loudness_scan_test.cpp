// The sheet's loudness scan against an independent render of the same
// timeline: ffmpeg trims, fades, gains, delays and mixes the track files, and
// libebur128 measures its mix.
#include "analysis/file_loudness.h"
#include "core/scan_track.h"
#include "profile/profile_fixture.h"
#include "support/test_signals.h"

#include <QFile>
#include <cstring>
#include <QProgressBar>

namespace loudness_scan_test {
namespace {

// The scan is reached through a replaceable slot, scanProjectLoudness, that outlives each test. It
// is filled with the real scan for the test's duration and cleared before the base teardown, so no
// later test inherits a function from this one.
struct ScanFixture : ProfileFixture {
  void SetUp() override {
    ProfileFixture::SetUp();
    scanProjectLoudness.fill(projectLoudnessScan);
  }
  void TearDown() override {
    scanProjectLoudness.clear();
    ProfileFixture::TearDown();
  }
  QPushButton* scan() { return find<QPushButton>(QStringLiteral("scan_start")); }
  // This also holds before any scan has begun, so it means "finished" only after a click that
  // started one.
  bool scanned() { return view->scanProgress() <= 0 && scan()->isEnabled(); }
};

EditTrack fileTrack(const std::string& id, const std::string& filename) {
  EditTrack t;
  t.id = id;
  t.filename = filename;
  return t;
}

}  // namespace

TEST_F(ScanFixture, DisabledWithoutTracksAndEmptyResultWhenAllAreOff) {
  // The tab has to be shown first: find() searches only the shown tab's content, and scan() would
  // otherwise return null and be dereferenced.
  tab(6);
  EXPECT_FALSE(scan()->isEnabled());
  EditTrack off = fileTrack("t1", "a.wav");
  off.enabled = false;
  edit->setTracks({off});
  EXPECT_TRUE(scan()->isEnabled());
  click(scan());
  ASSERT_TRUE(testenv::processEventsUntil([&] { return scanned(); }, 60000));
  // With the only track switched off there is nothing to measure, and the scan ends at -70, a
  // value loudnessShown() rejects, so the result label stays hidden.
  EXPECT_EQ(view->scanResult(), -70.0f);
  EXPECT_FALSE(find(QStringLiteral("scan_result"))->isVisible());
  EXPECT_FALSE(find(QStringLiteral("scan_progress"))->isVisible());
}

TEST_F(ScanFixture, MatchesTheSameTimelineRenderedByFfmpeg) {
  const std::string tracks = folder.toStdString() + "/tracks";
  testenv::run("sox -n -r 48000 -c 1 -b 24 '" + tracks + "/tone.wav' synth 4 sine 440 gain -8 && sox -n -r 48000 -c 1 -b 24 '" +
               tracks + "/noise.wav' synth 5 pinknoise gain -14 && cp '" + tracks + "/tone.wav' '" + folder.toStdString() +
               "/x.wav'");
  // Three seconds of the tone (0.5 to 3.5 in the file) sound from 0.5 to 3.5 on the timeline, with
  // the fade-out starting 2 s into the clip. The untrimmed 5 s of noise run from 1.25 to 6.25,
  // fading from 4.5 s into the clip.
  EditTrack tone = fileTrack("t1", "tone.wav");
  tone.startOffset = 0.5;
  tone.trimStart = 0.5;
  tone.trimEnd = 3.5;
  tone.fadeIn = 0.5;
  tone.fadeOut = 1.0;
  tone.volume = 0.8f;
  EditTrack noise = fileTrack("t2", "noise.wav");
  noise.startOffset = 1.25;
  noise.fadeIn = 0.25;
  noise.fadeOut = 0.5;
  noise.volume = 0.5f;
  EditTrack off = fileTrack("t3", "tone.wav");
  off.enabled = false;
  EditTrack outside = fileTrack("t4", "../x.wav");  // from the manifest; not inside "tracks/"
  edit->setTracks({tone, noise, off, outside});

  tab(6);
  click(scan());
  EXPECT_FALSE(scan()->isEnabled());
  ASSERT_TRUE(testenv::processEventsUntil([&] { return scanned(); }, 120000));

  const std::string mix = folder.toStdString() + "/mix.f32";
  // Only the two audible tracks go in, so a leak from the disabled or outside one would shift the
  // scan's reading. asetpts restarts time after the trim; without it the fades would count from
  // the source's time. normalize=0 stops amix from scaling its inputs down, and adelay takes
  // milliseconds.
  testenv::run("ffmpeg -v error -y -i '" + tracks + "/tone.wav' -i '" + tracks +
               "/noise.wav' -filter_complex "
               "'[0:a]atrim=start=0.5:end=3.5,asetpts=N/SR/TB,afade=t=in:d=0.5:curve=tri,"
               "afade=t=out:st=2:d=1:curve=tri,volume=0.8,adelay=500:all=1[a];"
               "[1:a]atrim=start=0,asetpts=N/SR/TB,afade=t=in:d=0.25:curve=tri,"
               "afade=t=out:st=4.5:d=0.5:curve=tri,volume=0.5,adelay=1250:all=1[b];"
               "[a][b]amix=inputs=2:normalize=0:duration=longest' -ac 1 -ar 48000 -f f32le '" +
               mix + "'");
  QFile file(QString::fromStdString(mix));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  // The file is headerless 32-bit floats, one channel, so its size alone gives the sample count.
  std::vector<float> samples(static_cast<size_t>(bytes.size()) / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  const double expected = testsignals::ebur128Measure({samples}, 48000, {1.0f}).integrated;
  EXPECT_NEAR(view->scanResult(), expected, 0.1);
  auto* result = find<QLabel>(QStringLiteral("scan_result"));
  EXPECT_TRUE(result->isVisible());
  EXPECT_EQ(result->text(), QString::asprintf("%.1f LUFS", static_cast<double>(view->scanResult())));
}

TEST_F(ScanFixture, AClosedSheetNeverShowsAnOldResult) {
  testenv::run("sox -n -r 48000 -c 1 '" + folder.toStdString() + "/tracks/a.wav' synth 2 sine 1000 gain -20");
  edit->setTracks({fileTrack("t1", "a.wav")});
  bool delivered = false;  // the scan's own completion ran, whoever it reached
  // The wrapper must be in place before the click. It sets the flag after passing the result on,
  // so once the wait ends the sheet has already had its chance to take the stale value.
  scanProjectLoudness.fill([&](std::vector<TALVENScanTrack> inputs, TALVENScanProgress progress,
                               TALVENScanCompletion completion, double rate) {
    projectLoudnessScan(std::move(inputs), std::move(progress),
                        [&delivered, completion](float lufs) {
                          completion(lufs);
                          delivered = true;
                        },
                        rate);
  });
  tab(6);
  click(scan());
  view->close();
  view->show();
  ASSERT_TRUE(testenv::processEventsUntil([&] { return delivered; }, 60000));
  // Still -99, neither a measured loudness nor the -70 of an empty scan, so a late delivery of
  // either would show here.
  EXPECT_EQ(view->scanResult(), -99.0f);
  EXPECT_EQ(view->scanProgress(), 0.0);
  EXPECT_FALSE(find(QStringLiteral("scan_result"))->isVisible());
}

}  // namespace loudness_scan_test
