// Renders the settings window's DJ tab into scripts/screens.sh's folder:
// settings-dj.png and settings-dj-snap.png (the speed row hidden), each also in
// German (…-de.png).
#include "app/lang.h"
#include "core/prefs.h"
#include "dj/dj_prefs.h"
#include "dj/preferences_dj_tab.h"
#include "prefs/preferences_view.h"
#include "support/screens.h"
#include "support/test_env.h"

#include <QAbstractButton>
#include <QFile>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace dj_screens_test {

TEST(DJScreens, TheDJTabInEnglishAndGerman) {
  TALVENPrefs prefs;
  // Filled before any view is built. The lambda holds prefs by reference, so it is cleared again
  // before prefs goes out of scope.
  makeDJPreferencesPane.fill([&prefs] { return new PreferencesDJTab(prefs); });
  for (const char* language : {"en", "de"}) {
    SCOPED_TRACE(language);
    TALVENLang::shared().setLanguage(QLatin1String(language));
    QFile::remove(djPrefsFileURL());
    // Starting from glide makes the click on snap below a real change in both languages.
    djDetentMode = "glide";
    PreferencesView view(prefs, {});
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The page is chosen by position, so a tab put in ahead of it changes what is grabbed.
    view.tabs()->setCurrentIndex(5);
    const QString suffix = QLatin1String(language) == QLatin1String("de") ? QStringLiteral("-de") : QString();
    const auto save = [&](const QString& name) {
      // The condition never holds, so events run until the limit of 50 is used up and pending
      // layout and painting can finish before the grab.
      testenv::processEventsUntil([] { return false; }, 50);
      EXPECT_TRUE(view.grab().save(testenv::screensDir() + "/" + name + suffix + ".png"));
    };
    save(QStringLiteral("settings-dj"));
    QTest::mouseClick(view.findChild<QAbstractButton*>(QStringLiteral("dj_detent_snap")), Qt::LeftButton);
    save(QStringLiteral("settings-dj-snap"));
  }
  makeDJPreferencesPane.clear();
  TALVENLang::shared().setLanguage(QStringLiteral("en"));
  QFile::remove(djPrefsFileURL());
  djDetentMode = "glide";
}

}  // namespace dj_screens_test
