// Renders the speaker-rig sheet into scripts/screens.sh's folder on an X server
// (the preview draws with OpenGL): the 9.1.6 rig at rest, a single test on the
// centre speaker glowing in the preview, and the error of a device with too few
// channels, in English and German.
#include "app/dark_appearance.h"
#include "app/lang.h"
#include "engine/speaker_rig.h"
#include "mixing/rig_sheet.h"
#include "mixing/rig_sheet_speaker_table.h"
#include "mixing/rig_sheet_symbols.h"
#include "mixing/rig_sheet_test_row.h"
#include "core/localized_text.h"
#include "scene3d/rig_space_view.h"
#include "support/screens.h"
#include "support/scripted_audio.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTest>

namespace rig_sheet_screens_test {

TEST(RigSheetScreensGL, RestSingleTestAndErrorInEnglishAndGerman) {
  QDir(SpeakerRig::rigsFolder()).removeRecursively();
  // The test player's error text comes through the program's lookup.
  languageLookup.fill([](const QString& key) { return localized(key); });
  const struct {
    const char* language;
    const char* suffix;
  } languages[] = {{"en", ""}, {"de", "-de"}};
  const struct {
    const char* name;
    uint32_t channels;
  } shots[] = {{"rig-sheet", 16}, {"rig-sheet-single-test", 16}, {"rig-sheet-error", 2}};
  for (const auto& l : languages) {
    SCOPED_TRACE(l.language);
    TALVENLang::shared().setLanguage(QString::fromLatin1(l.language));
    for (const auto& shot : shots) {
      SCOPED_TRACE(shot.name);
      SpeakerRig rig;
      rig.load();
      ASSERT_TRUE(rig.loadRig(QStringLiteral("Studio_One_9.1.6")));
      ScriptedAudioBackend api{"JACK"};
      api.listed = std::vector<AudioBackendDevice>{{"out", shot.channels, true}};
      RigSheetServices services;
      services.testOutput.backends = [&api] {
        std::vector<std::unique_ptr<AudioBackend>> list;
        list.push_back(std::make_unique<LentAudioBackend>(api));
        return list;
      };
      services.testOutput.ticker = [](std::chrono::milliseconds, std::function<void()>) {
        return std::make_unique<QObject>();
      };
      services.makePreview = [](scene3d::RigSpaceScene& space, QWidget* parent) -> QWidget* {
        return new scene3d::RigSpaceView(space, nullptr, nullptr, parent);
      };
      RigSheet sheet(rig, {}, services);
      applyDarkAppearance(&sheet);
      sheet.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
      if (shot.name == std::string_view("rig-sheet-single-test")) {
        QTest::mouseClick(sheet.speakerTable()->rows().at(2).test, Qt::LeftButton);
        api.stream()->pull(8192);
        ASSERT_TRUE(testenv::processEventsUntil([&] { return sheet.test().levels().size() == 16; }, 10000));
      }
      if (shot.channels == 2) QTest::mouseClick(sheet.testRow()->clockwiseButton(), Qt::LeftButton);
      testenv::saveScreen(sheet, QString::fromLatin1(shot.name) + QString::fromLatin1(l.suffix));
    }
  }
  TALVENLang::shared().setLanguage(QStringLiteral("en"));
  languageLookup.clear();
}

}  // namespace rig_sheet_screens_test
