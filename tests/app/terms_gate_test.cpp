// The terms gate driven by real keys and clicks on its modal window; jq judges
// the settings file it writes.
#include "app/terms_gate.h"
#include "core/prefs.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace terms_gate_test {
namespace {

// Receives the URLs the gate hands to the desktop instead of a browser.
class UrlRecorder : public QObject {
  Q_OBJECT
 public Q_SLOTS:
  void open(const QUrl& url) { urls.push_back(url); }

 public:
  std::vector<QUrl> urls;
};

// Writes a settings file with the given "terms" text (none: no key); settings
// made after it read it.
void writeTerms(const std::optional<std::string>& terms) {
  QFile::remove(TALVENPrefs::fileURL());
  QFile file(TALVENPrefs::fileURL());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(terms ? ("{\"terms\": \"" + *terms + "\"}").c_str() : "{}");
  file.close();
}

// Runs the gate; each step gets the modal window once it shows. Returns
// whether a window showed at all.
bool present(TALVENPrefs& prefs, std::vector<std::function<void(QWidget&)>> steps,
             const std::function<void()>& quit = {}) {
  // Shared with the polls still queued when the gate returns, which must then
  // do nothing: the next gate of the test is not theirs.
  struct Run {
    std::vector<std::function<void(QWidget&)>> steps;
    bool shown = false;
    bool over = false;
  };
  auto run = std::make_shared<Run>();
  run->steps = std::move(steps);
  auto next = std::make_shared<std::function<void()>>();
  *next = [run, next] {
    if (run->over) return;
    QWidget* window = QApplication::activeModalWidget();
    if (!window) {
      QTimer::singleShot(10, *next);
      return;
    }
    run->shown = true;
    if (run->steps.empty()) return;
    auto step = run->steps.front();
    run->steps.erase(run->steps.begin());
    step(*window);
    QTimer::singleShot(10, *next);
  };
  QTimer::singleShot(0, *next);
  TALVENTermsGate::presentIfNeeded(prefs, quit);
  run->over = true;
  *next = [] {};
  return run->shown;
}

QPushButton* button(QWidget& window, const char* key) { return window.findChild<QPushButton*>(key); }

TEST(TermsGate, OnlyTheCurrentVersionSkipsTheGate) {
  struct Case {
    const char* name;
    std::optional<std::string> terms;
    bool shows;
  };
  for (const Case& c : {Case{"current", "1.0", false}, Case{"empty", "", true}, Case{"older", "0.9", true},
                        Case{"no key", std::nullopt, true}}) {
    SCOPED_TRACE(c.name);
    writeTerms(c.terms);
    TALVENPrefs prefs;
    const bool shown = present(prefs, {[](QWidget& w) { QTest::keyClick(&w, Qt::Key_Return); }});
    EXPECT_EQ(shown, c.shows);
    EXPECT_EQ(prefs.termsAccepted(), "1.0");
  }
}

TEST(TermsGate, ReturnAcceptsAndSavesWhileEscapeAndReadKeepItOpen) {
  ASSERT_TRUE(testenv::toolInstalled("jq"));
  writeTerms("0.9");
  TALVENPrefs prefs;
  UrlRecorder browser;
  QDesktopServices::setUrlHandler("https", &browser, "open");
  QString title;
  int widthSeen = 0;
  present(prefs, {[&](QWidget& w) {
                    title = w.windowTitle();
                    widthSeen = w.findChild<QWidget*>("termsGate")->width();
                    QTest::keyClick(&w, Qt::Key_Escape);
                  },
                  [&](QWidget& w) {
                    EXPECT_TRUE(w.isVisible());  // Escape has no cancel path
                    QTest::mouseClick(button(w, "terms_btn_read"), Qt::LeftButton);
                  },
                  [&](QWidget& w) {
                    EXPECT_TRUE(w.isVisible());
                    EXPECT_EQ(prefs.termsAccepted(), "0.9");
                    QTest::keyClick(&w, Qt::Key_Return);
                  }});
  QDesktopServices::unsetUrlHandler("https");
  EXPECT_EQ(widthSeen, 480);
  EXPECT_FALSE(title.isEmpty());
  ASSERT_EQ(browser.urls.size(), 1u);
  EXPECT_EQ(browser.urls[0].path(), "/terms.html");
  EXPECT_EQ(browser.urls[0].scheme(), "https");
  EXPECT_EQ(testenv::run("jq -e '.terms==\"1.0\"' '" + TALVENPrefs::fileURL().toStdString() + "' >/dev/null"), 0);
}

TEST(TermsGate, QuitAsksTheApplicationToEnd) {
  writeTerms(std::nullopt);
  TALVENPrefs prefs;
  int quits = 0;
  present(prefs,
          {[&](QWidget& w) { QTest::mouseClick(button(w, "terms_btn_quit"), Qt::LeftButton); },
           [&](QWidget& w) {
             EXPECT_EQ(quits, 1);
             // The recorder refused to end the app, so the gate is still there.
             EXPECT_TRUE(w.isVisible());
             QTest::mouseClick(button(w, "terms_btn_accept"), Qt::LeftButton);
           }},
          [&] { ++quits; });
  EXPECT_EQ(quits, 1);
}

}  // namespace

}  // namespace terms_gate_test

#include "terms_gate_test.moc"
