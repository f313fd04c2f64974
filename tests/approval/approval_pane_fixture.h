#pragma once
// The approval pane as its tests drive it: a shown pane over its own model,
// English texts, scripted open panels, a clock the test advances (the copy
// confirmation's end), the clipboard and the desktop's address opener caught,
// and, where a test sends, the local HTTPS approval service. Drops are real
// drag-enter and drop events; clicks and keys are real events. Header only.
#include "app/theme_manager.h"
#include "approval/approval_link_view.h"
#include "approval/approval_model.h"
#include "approval/approval_result_card.h"
#include "approval_test_service.h"
#include "core/clipboard.h"
#include "core/jobs.h"
#include "core/localized_text.h"
#include "core/open_url.h"
#include "support/float_wav.h"
#include "support/pane_driver.h"
#include "support/scripted_dialogs.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "support/test_signals.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace approvalpane {

// Milliseconds the test moves on by hand; what is due runs in the order it is due.
struct ManualClock {
  long long now = 0;
  std::vector<std::pair<long long, std::function<void()>>> pending;

  void later(int ms, std::function<void()> fn) { pending.emplace_back(now + ms, std::move(fn)); }
  void advance(int ms) {
    now += ms;
    std::stable_sort(pending.begin(), pending.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    while (!pending.empty() && pending.front().first <= now) {
      auto fn = std::move(pending.front().second);
      pending.erase(pending.begin());
      fn();
    }
  }
};

inline QString text(const char* key) { return talvenLocalized(QLatin1String(key)); }

// A folder of this name, emptied.
inline std::string freshFolder(const std::string& name) {
  const std::string folder = testenv::scratchFolder("approval_pane/" + name);
  QDir(QString::fromStdString(folder)).removeRecursively();
  QDir().mkpath(QString::fromStdString(folder));
  return folder;
}

// A file of that many bytes that is no audio.
inline std::string bytesFile(const std::string& path, int bytes = 16) {
  QFile file(QString::fromStdString(path));
  EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(QByteArray(bytes, 'x'));
  return path;
}

// A third of a second of stereo sines as a float WAV.
inline std::string wavFile(const std::string& path) {
  const double rate = 48000;
  testenv::writeFloatWav(path, {testsignals::sine(440, 0.3, 0.3, rate), testsignals::sine(660, 0.3, 0.3, rate)}, rate);
  return path;
}

struct Pane {
  testenv::BundleLanguage language{QStringLiteral("en")};
  ScriptedDialogs::Script script;
  ManualClock clock;
  QStringList copies;
  QList<QUrl> opened;
  const approvaltest::TestService* server = nullptr;
  ApprovalModel* model = nullptr;
  std::unique_ptr<ApprovalLinkView> view;

  // server: where a send goes; none for panes that never send.
  explicit Pane(const approvaltest::TestService* service = nullptr) : server(service) {
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
    copyTextHook.fill([this](const QString& copied) { copies << copied; });
    openURLHook.fill([this](const QUrl& url) { opened << url; });
    ApprovalServices services;
    services.service = [this] { return server ? server->service() : TLVApprovalService{}; };
    services.later = [this](int ms, std::function<void()> fn) { clock.later(ms, std::move(fn)); };
    model = new ApprovalModel(services);
    view = std::make_unique<ApprovalLinkView>(*model);
    model->setParent(view.get());
    testenv::showPane(*view, QSize(1100, 820));
  }
  ~Pane() {
    view.reset();
    copyTextHook.clear();
    openURLHook.clear();
    setTalvenDialogs(nullptr);
  }
  Pane(const Pane&) = delete;
  Pane& operator=(const Pane&) = delete;

  template <class Widget = QWidget>
  Widget* part(const QString& name) const {
    auto* found = view->findChild<Widget*>(name);
    EXPECT_TRUE(found) << name.toStdString();
    return found;
  }
  QPushButton* button(const char* name) const { return part<QPushButton>(QLatin1String(name)); }
  QListWidget* list() const { return part<QListWidget>(QStringLiteral("approvalTracks")); }
  ApprovalResultCard* card() const { return part<ApprovalResultCard>(QStringLiteral("resultCard")); }
  QWidget* row(int i) const { return list()->itemWidget(list()->item(i)); }
  template <class Widget = QLabel>
  Widget* cell(int i, const char* name) const {
    return row(i)->findChild<Widget*>(QLatin1String(name));
  }

  void drop(const std::vector<std::string>& paths) const {
    EXPECT_TRUE(testenv::dropOn(*view, testenv::fileURLs(paths)));
  }
  // The rows' labels as the table shows them.
  std::vector<std::string> labels() const {
    std::vector<std::string> shown;
    for (int i = 0; i < list()->count(); ++i) shown.push_back(cell<QLineEdit>(i, "label")->text().toStdString());
    return shown;
  }
  void click(QAbstractButton* target) const {
    ASSERT_TRUE(target);
    ASSERT_TRUE(target->isVisible());
    QTest::mouseClick(target, Qt::LeftButton);
  }
  void focus(QWidget* widget) const {
    widget->setFocus();
    EXPECT_TRUE(testenv::processEventsUntil([widget] { return widget->hasFocus(); }, 5000));
  }
  // Replaces a field's text as a user does: select all, then type.
  void type(QLineEdit* field, const QString& typed) const {
    focus(field);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    if (typed.isEmpty())
      QTest::keyClick(field, Qt::Key_Backspace);
    else
      QTest::keyClicks(field, typed);
  }
  // Types into the focused text box, a line feed as the Return key.
  void typeLines(QWidget* box, const QString& typed) const {
    focus(box);
    const QStringList lines = typed.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
      if (i > 0) QTest::keyClick(box, Qt::Key_Return);
      QTest::keyClicks(box, lines[i]);
    }
  }
  // Clicks send and waits for the job's outcome.
  void sendAndWait() const {
    click(button("ap_send"));
    ASSERT_FALSE(model->busy().isEmpty());
    ASSERT_TRUE(testenv::processEventsUntil([this] { return model->busy().isEmpty() && model->prog() == 0; }, 180000));
  }
};

// An answer of the service with a session, a link and, where given, a code and an expiry.
inline std::string okAnswer(const std::string& link, const std::string& code = "", const std::string& expires = "") {
  return R"({"session":"s1","link":")" + link + R"(","code":")" + code + R"(","expires":")" + expires + R"("})";
}

}  // namespace approvalpane
