// Renders the two modal questions into scripts/screens.sh's folder, as the
// desktop draws them: prompt-text.png (a one-line prompt) and confirm-alert.png
// (a confirmation), each also in German (…-de.png).
#include "core/dialogs.h"
#include "support/screens.h"
#include "support/strings_bundle.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace dialog_screens_test {
namespace {

// Saves the modal dialog once it is up, then presses Escape on it.
void saveThenEscape(const QString& name) {
  QTimer::singleShot(0, [name] {
    QWidget* shown = QApplication::activeModalWidget();
    if (!shown) {
      ADD_FAILURE() << "no dialog shown for " << name.toStdString();
      return;
    }
    testenv::saveScreen(*shown, name);
    QTest::keyClick(shown, Qt::Key_Escape);
  });
}

}  // namespace

TEST(DialogScreens, Pictures) {
  setTalvenDialogs(nullptr);
  for (const char* language : {"en", "de"}) {
    SCOPED_TRACE(language);
    const testenv::BundleLanguage texts{QLatin1String(language)};
    const QString suffix = QLatin1String(language) == QLatin1String("de") ? QStringLiteral("-de") : QString();
    saveThenEscape(QStringLiteral("prompt-text") + suffix);
    EXPECT_EQ(promptText(talvenLocalized(QStringLiteral("track_name")), QStringLiteral("Lead Vocal")), std::nullopt);
    saveThenEscape(QStringLiteral("confirm-alert") + suffix);
    EXPECT_FALSE(confirmAlert(talvenLocalized(QStringLiteral("prefs_lift_warn_title")),
                              talvenLocalized(QStringLiteral("prefs_lift_warn_body")),
                              talvenLocalized(QStringLiteral("prefs_lift_ok"))));
  }
}

}  // namespace dialog_screens_test
