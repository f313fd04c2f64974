// The about panel: one window per process that comes back where it was, the
// version text, the subtitle in capitals, its links and notices, and the theme.
#include "app/about_view.h"
#include "app/about_window.h"
#include "app/app_version.h"
#include "app/lang.h"
#include "app/maker_addresses.h"
#include "app/theme.h"
#include "app/theme_manager.h"
#include "core/localized_text.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>

namespace about_view_test {
namespace {

// Receives the addresses the panel hands to the desktop.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  // Kept in the order of the clicks, because the tests compare the whole list and not just its
  // members.
  QList<QUrl> opened;
 public Q_SLOTS:
  // Qt calls this slot by its name, so the name must stay the same as the string given to
  // setUrlHandler.
  void open(const QUrl& url) { opened << url; }
};

// Matches the whole text of a label, not a part of it, and gives null when no label has it.
// Callers compare the result with nullptr to prove that a text is on screen.
QLabel* labelShowing(const QWidget& view, const QString& text) {
  for (QLabel* label : view.findChildren<QLabel*>())
    if (label->text() == text) return label;
  return nullptr;
}

// Language, theme and URL handlers belong to the whole process, so each test starts from English
// and the first theme of the catalogue and gives the handlers back at its end.
class AboutPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    TALVENLang::shared().setLanguage(QStringLiteral("en"));
    ThemeManager::shared().setTheme(TLVThemeCatalog::shared().themes().front());
    // Takes over all three schemes the tests meet, so a click is recorded and no browser, mail
    // program or viewer starts.
    for (const char* scheme : {"https", "mailto", "file"}) QDesktopServices::setUrlHandler(scheme, &urls, "open");
  }
  void TearDown() override {
    // The handlers point at the member urls. They have to go before the fixture is destroyed, or a
    // later openUrl would reach a dead object.
    for (const char* scheme : {"https", "mailto", "file"}) QDesktopServices::unsetUrlHandler(scheme);
    ThemeManager::shared().setTheme(TLVThemeCatalog::shared().themes().front());
  }
  UrlRecorder urls;
};

}  // namespace

// The empty value covers the fallback: a missing short version reads as 1.0 and a missing build as
// 1.
TEST(AppVersion, ShortAndBuildInBothForms) {
  EXPECT_EQ(appVersionText({"3.0", "12"}), QStringLiteral("3.0 (12)"));
  EXPECT_EQ(appVersionDotted({"3.0", "12"}), QStringLiteral("3.0.12"));
  EXPECT_EQ(appVersionText({}), QStringLiteral("1.0 (1)"));
  EXPECT_EQ(appVersionDotted({}), QStringLiteral("1.0.1"));
}

TEST_F(AboutPanel, OneWindowThatComesBackWhereItWas) {
  QWidget* first = openAboutWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(first));
  EXPECT_EQ(openAboutWindow(), first);
  int panels = 0;
  // Counts the panels among all top level windows, so a second one would be noticed even if the
  // function still returned the first pointer.
  for (QWidget* window : QApplication::topLevelWidgets()) panels += qobject_cast<TALVENAboutView*>(window) ? 1 : 0;
  EXPECT_EQ(panels, 1);
  EXPECT_EQ(first->size(), QSize(420, 500));
  EXPECT_EQ(first->windowTitle(), localized("about_title"));

  first->move(123, 77);
  // The position is read back and not assumed to be (123, 77), since the window system may place
  // the window elsewhere.
  const QPoint placed = first->pos();
  // Closing must only hide the window: the same pointer is used again in the next lines and would
  // dangle if close deleted it.
  first->close();
  EXPECT_FALSE(first->isVisible());
  EXPECT_EQ(openAboutWindow(), first);
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first->pos(), placed);
  first->close();
}

TEST_F(AboutPanel, ShowsTheVersionTheSubtitleInCapitalsAndTheLinks) {
  TALVENAboutView view({"3.0", "12"}, QStringLiteral("/nonexistent/THIRD_PARTY_NOTICES.txt"));
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  EXPECT_NE(labelShowing(view, talvenFormat(localized("about_version"), {"3.0 (12)"})), nullptr);
  EXPECT_NE(labelShowing(view, localized("about_sub").toUpper()), nullptr);
  // Without a lower case letter in the text, the check above would pass even if the view did not
  // capitalise it.
  EXPECT_NE(localized("about_sub").toUpper(), localized("about_sub"));

  // The click goes to the middle of each label with a link, so the link text has to cover that
  // point. The order of the labels among the children gives the order expected below: web first,
  // then mail.
  for (QLabel* label : view.findChildren<QLabel*>())
    if (label->text().contains(QStringLiteral("<a href"))) QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
  EXPECT_EQ(urls.opened, (QList<QUrl>{QUrl(maker::kWebURL), QUrl(maker::kMailURL)}));

  // No notices document: the button does nothing.
  QPushButton* notices = view.findChild<QPushButton*>();
  ASSERT_NE(notices, nullptr);
  EXPECT_EQ(notices->text(), QStringLiteral("Open source licences"));
  QTest::mouseClick(notices, Qt::LeftButton);
  // Still the two links from before, so the button added nothing.
  EXPECT_EQ(urls.opened.size(), 2);
}

TEST_F(AboutPanel, OpensTheNoticesDocumentInTheDesktopsViewer) {
  const QString file = QString::fromStdString(testenv::scratchFolder("about")) + "/THIRD_PARTY_NOTICES.txt";
  QFile notices(file);
  ASSERT_TRUE(notices.open(QIODevice::WriteOnly));
  // The file stays empty; it only has to exist for the button to hand it over.
  notices.close();
  TALVENAboutView view({}, file);
  view.show();
  QTest::mouseClick(view.findChild<QPushButton*>(), Qt::LeftButton);
  EXPECT_EQ(urls.opened, QList<QUrl>{QUrl::fromLocalFile(file)});
}

TEST_F(AboutPanel, TheNoticesAreInstalledBesideTheProgram) {
  // The document ships in the source tree and lists the libraries the README names.
  QFile notices(QString::fromStdString(testenv::sourceFile("THIRD_PARTY_NOTICES.txt")));
  ASSERT_TRUE(notices.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(notices.readAll());
  // The search respects case, so a library must be spelled in the notices exactly as here.
  for (const char* library : {"Qt", "libsndfile", "FFmpeg", "libsoxr", "libzip", "FFTW", "Rubber Band", "RtAudio",
                              "nlohmann", "pugixml", "JACK"})
    EXPECT_TRUE(text.contains(QLatin1String(library))) << library;
}

TEST_F(AboutPanel, ASwitchOfThemeRecoloursIt) {
  TALVENAboutView view({"3.0", "12"}, {});
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  // The pointer is kept over the switch of theme, so the view has to recolour this label in place
  // and not build a new one.
  QLabel* claim = labelShowing(view, localized("welcome_claim"));
  ASSERT_NE(claim, nullptr);
  const TLVTheme& other = TLVThemeCatalog::shared().themes().back();
  // If both themes had the same base colour, the pixel check below would pass without any
  // recolouring.
  ASSERT_NE(themeColor(other, "base"), themeColor("base"));
  ThemeManager::shared().setTheme(other);
  // Reads a rendered pixel close to the corner, which shows the background as painted and not just
  // as set in a palette.
  EXPECT_EQ(view.grab().toImage().pixelColor(2, 2), themeColor(other, "base"));
  EXPECT_EQ(claim->palette().color(QPalette::WindowText), themeColor(other, "textPrimary"));
}

}  // namespace about_view_test

#include "about_view_test.moc"
