// The main mixer follows the rig the speaker-rig sheet applies: a speaker
// renamed and moved to another channel in the sheet's table and taken with
// Done shows as such on the open desk, and the desk's M button of that
// channel silences it, both in the mixer's meter and on a JACK recording
// (levels measured by NumPy) while the other speakers play on.
#include "app/value_field.h"
#include "core/player_state.h"
#include "core/rig_state.h"
#include "engine/speaker_rig.h"
#include "mainwindow/studio_content_view.h"
#include "mixer/voice_mixer.h"
#include "mixing/main_mixer_view.h"
#include "mixing/rig_sheet_speaker_table.h"
#include "program_fixture.h"
#include "support/jack_recorder.h"
#include "support/jack_test_server.h"
#include "support/numpy_levels.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <unistd.h>

namespace desk_follows_rig_jack_test {

namespace {

void typeInto(QLineEdit* field, const QString& text) {
  field->setFocus();
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(field, text);
  QTest::keyClick(field, Qt::Key_Return);
}

TEST(DeskFollowsRig, TheSheetsDoneRebuildsTheDeskWhoseMuteSilencesTheAppliedChannel) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  const std::string recorderName = "talven-desk-rec-" + std::to_string(getpid());
  JackRecorder recorder(recorderName, 16);
  ASSERT_TRUE(recorder.ok());

  RunningStudio program;
  TALVENPrefs::shared().setOutputDevice(QString::fromStdString(recorderName));
  SpeakerRig& rig = SpeakerRig::shared();
  rig.setOutputMode(QStringLiteral("rig"));
  rig.setSpeakers({{"L", 1, -1, 0, 1}, {"R", 2, 1, 0, 1}, {"C", 3, 0, 0, 1}, {"S", 4, 0, 0, -1}});
  rig.apply();
  auto* desk = program.app().openWindow(QStringLiteral("mainMixer"))->findChild<MainMixerView*>();
  ASSERT_TRUE(desk);

  // The sheet: the centre speaker becomes "Top" on channel 6, then Done.
  auto* content = program.mainWindow().findChild<StudioContentView*>();
  ASSERT_TRUE(content);
  content->state().setShowRigSheet(true);
  ASSERT_TRUE(content->rigSheet());
  auto* table = content->rigSheet()->findChild<RigSheetSpeakerTable*>();
  ASSERT_TRUE(table);
  typeInto(table->rows()[2].name, QStringLiteral("Top"));
  typeInto(table->rows()[2].channel, QStringLiteral("6"));
  auto* done = content->rigSheet()->findChild<QPushButton*>(QStringLiteral("done"));
  ASSERT_TRUE(done);
  QTest::mouseClick(done, Qt::LeftButton);

  std::vector<std::pair<int64_t, QString>> shown, applied;
  for (const auto& strip : desk->strips()) shown.emplace_back(strip.strip.ch, strip.name->text());
  for (const TALVENRigSpeaker& s : TALVEN_RIG_SPEAKERS) applied.emplace_back(s.channel, QString::fromStdString(s.name));
  std::sort(applied.begin(), applied.end());
  EXPECT_EQ(shown, applied);
  ASSERT_EQ(shown, (std::vector<std::pair<int64_t, QString>>{{1, "L"}, {2, "R"}, {4, "S"}, {6, "Top"}}));

  const auto mute = std::find_if(desk->strips().begin(), desk->strips().end(),
                                 [](const auto& strip) { return strip.strip.ch == 6; });
  QTest::mouseClick(mute->mute, Qt::LeftButton);
  EXPECT_TRUE(isSpeakerMuted(6));

  // A tone between Left and Top, played from the Transport menu and recorded.
  program.edit().importAudioFile(RunningStudio::toneFile("top", 6.0, 440));
  program.edit().setTrackPosition(program.edit().tracks().front().id, -0.5f, 0.0f, 1.0f);
  program.menuItem("tr_play_menu")->trigger();
  ASSERT_TRUE(testenv::processEventsUntil([] { return transportTime.load() > 0.3; }));
  EXPECT_EQ(TALVENVoiceMixer::shared().channelMeters()[5].load(), 0.0f);
  const auto recorded = recorder.record(48000);
  ASSERT_TRUE(recorded);
  const std::vector<double> levels = testenv::numpyChannelLevelsDBFS(*recorded);
  ASSERT_EQ(levels.size(), 16u);
  EXPECT_LT(levels[5], -120.0);
  EXPECT_GT(levels[0], -60.0);
}

}  // namespace

}  // namespace desk_follows_rig_jack_test
