// "Add audio files" of the running studio's toolbar for files of 1, 2, 12 and
// 16 channels (made by sox): a mono file becomes an object, anything wider one
// stage track; a file of more than two channels says so under the 3D view and
// names the import that gives every channel its own speaker, in a chip that
// fits the view of the main window at its smallest. Also the picture of
// scripts/screens.sh: main-create-hint.png (the hint of the 12-channel file).
#include "support/scripted_dialogs.h"
#include "mainwindow/error_chip.h"
#include "mainwindow/main_toolbar.h"
#include "mainwindow/studio_content_view.h"
#include "mainwindow/tab_bar.h"
#include "program_fixture.h"
#include "support/screens.h"
#include "support/strings_bundle.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPushButton>
#include <QTest>

namespace add_audio_channels_test {

TEST(AddAudioChannels, AFileWiderThanStereoIsAStageTrackWithAHintThatNamesTheMultichannelImport) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  testenv::BundleLanguage english(QStringLiteral("en"));
  RunningStudio studio;
  studio.mainWindow().resize(1040, 680);
  ScriptedDialogs::Script script;
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  auto* view = studio.mainWindow().findChild<StudioContentView*>();
  ASSERT_TRUE(view);
  QTest::mouseClick(view->tabBar().tabButton(TALVENMainTab::create), Qt::LeftButton);
  QWidget* add = view->toolbar().widgetForAction(view->toolbar().action(QStringLiteral("add_audio")));
  ASSERT_TRUE(add);
  EditProject& edit = studio.edit();
  const std::string folder = testenv::scratchFolder("add-audio-channels");

  struct Case {
    int channels;
    const char* type;
    bool hint;
  };
  for (const Case c : {Case{1, "spatial_object", false}, Case{2, "stage", false}, Case{12, "stage", true},
                       Case{16, "stage", true}}) {
    SCOPED_TRACE(c.channels);
    edit.clearLastError();
    const std::string name = "mix" + std::to_string(c.channels);
    const std::string path = folder + "/" + name + ".wav";
    testenv::commandOutput("sox -n -r 48000 -b 24 -c " + std::to_string(c.channels) + " '" + path +
                           "' synth 0.5 pinknoise gain -20");
    const size_t before = edit.tracks().size();
    script.fileAnswers = {QString::fromStdString(path)};
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_EQ(edit.tracks().size(), before + 1);
    const EditTrack& track = edit.tracks().back();
    EXPECT_EQ(track.name, name);
    EXPECT_EQ(track.type, c.type);
    EXPECT_EQ(track.sourceChannels, c.channels);

    auto* chip = view->findChild<ErrorChip*>(QStringLiteral("errorChip"));
    ASSERT_TRUE(chip);
    QCoreApplication::processEvents();
    EXPECT_EQ(chip->isVisible(), c.hint);
    if (!c.hint) continue;
    EXPECT_EQ(chip->text(), QStringLiteral("“%1.wav” has %2 channels and was added as one stage track, which spreads "
                                           "them over every speaker. To give each channel its own speaker, use "
                                           "Import ▸ Multichannel.")
                                .arg(QString::fromStdString(name))
                                .arg(c.channels));
    // The whole text is on screen: the chip lies inside the 3D view, and a text
    // wider than the view wraps onto lines of its own.
    const QWidget* panel = chip->parentWidget();
    EXPECT_TRUE(panel->rect().contains(chip->geometry()));
    const QFontMetrics metrics(chip->font());
    ASSERT_GT(metrics.horizontalAdvance(chip->text()), panel->width());
    EXPECT_GE(chip->height(), 2 * metrics.height());
    if (c.channels == 12) {
      studio.showOutputWarningAsAfterStart();
      testenv::saveScreen(studio.mainWindow(), QStringLiteral("main-create-hint"));
    }
  }
  setTalvenDialogs(nullptr);
}

}  // namespace add_audio_channels_test
