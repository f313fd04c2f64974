// Renders the speaker filter editor into scripts/screens.sh's folder: the 7.1.4
// rig with the LFE preset on the sub, and a rig without speakers, in English
// and German.
#include "app/dark_appearance.h"
#include "app/lang.h"
#include "engine/speaker_rig.h"
#include "mixing/rig_fx_speaker_list.h"
#include "mixing/rig_fx_view.h"
#include "support/screens.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace rig_fx_screens_test {

TEST(RigFXScreens, LfePresetOnTheSubAndAnEmptyRigInEnglishAndGerman) {
  const struct {
    const char* language;
    const char* suffix;
  } languages[] = {{"en", ""}, {"de", "-de"}};
  for (const auto& l : languages) {
    SCOPED_TRACE(l.language);
    TALVENLang::shared().setLanguage(QString::fromLatin1(l.language));
    const struct {
      const char* name;
      bool speakers;
    } shots[] = {{"rig-fx", true}, {"rig-fx-empty-rig", false}};
    for (const auto& shot : shots) {
      SpeakerRig rig;
      if (shot.speakers) rig.setSpeakers(SpeakerRig::builtinRig714());
      // The callback drops the EQ it is handed: the picture needs no mixer behind it.
      RigFXView view(rig, [](const std::shared_ptr<TALVENChannelFX>&) {});
      view.resize(760, 540);
      applyDarkAppearance(&view);
      view.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
      // A rig without speakers has no row to click and takes no preset, so its shot shows the
      // editor as it opens.
      if (shot.speakers) {
        // The row is found by its label, and the assertion below makes sure the click selected
        // channel 4. The preset goes to the selected channel, so it has to come after the click.
        for (RigFXSpeakerRow* row : view.speakerList()->rows())
          if (row->nameLabel()->text() == QLatin1String("LFE")) QTest::mouseClick(row, Qt::LeftButton);
        ASSERT_EQ(view.sel(), 4);
        view.applyLfePreset();
      }
      testenv::saveScreen(view, QString::fromLatin1(shot.name) + QString::fromLatin1(l.suffix));
    }
  }
  // Other tests look for English texts, and the language is shared by the whole process.
  TALVENLang::shared().setLanguage(QStringLiteral("en"));
}

}  // namespace rig_fx_screens_test
