#pragma once
// The settings window over a settings model of its own in the scratch home,
// shown and active, with the language switch wired, scripted file panels,
// and helpers that drive its controls by mouse and keyboard.
#include "app/lang.h"
#include "core/prefs.h"
#include "core/scripted_dialogs.h"
#include "prefs/preferences_view.h"
#include "support/test_env.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

struct PrefsViewFixture : ::testing::Test {
  ScriptedDialogs::Script dialogs;
  std::unique_ptr<TALVENPrefs> prefs;
  QStringList opened;  // windows the view asked to open
  std::unique_ptr<PreferencesView> view;

  void SetUp() override {
    QFile::remove(TALVENPrefs::fileURL());
    TALVENLang::shared().setLanguage(QStringLiteral("en"));
    selectLanguageHook.fill([](const QString& code) { TALVENLang::shared().setLanguage(code); });
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(dialogs));
    prefs = std::make_unique<TALVENPrefs>();
    view = std::make_unique<PreferencesView>(*prefs, [this](const QString& id) { opened << id; });
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
  }
  void TearDown() override {
    view.reset();
    setTalvenDialogs(nullptr);
    selectLanguageHook.clear();
    selectThemeHook.clear();
    TALVENLang::shared().setLanguage(QStringLiteral("en"));
    QFile::remove(TALVENPrefs::fileURL());
  }

  template <typename T = QWidget>
  T* find(const QString& name) const {
    T* widget = view->findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name.toStdString();
    return widget;
  }

  void showTab(int index) {
    QTabBar* bar = view->tabs()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    ASSERT_EQ(view->tabs()->currentIndex(), index);
  }

  // Clicks a switch on its box, where a user does.
  void tick(const QString& name) {
    auto* box = find<QAbstractButton>(name);
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
  }

  // Picks the entry of that text with the keyboard, as a user moves through
  // a focused picker: Home to the first entry, then Down to the one wanted.
  void choose(const QString& picker, const QString& text) {
    auto* box = find<QComboBox>(picker);
    ASSERT_NE(box, nullptr);
    const int index = box->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < index; ++i) QTest::keyClick(box, Qt::Key_Down);
    ASSERT_EQ(box->currentIndex(), index);
    settle();
  }

  // Redraws that follow a change, and closed popups, are handled by the event loop.
  void settle() {
    testenv::processEventsUntil([] { return false; }, 50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // A value of preferences.json as jq prints it (-c).
  static std::string jq(const std::string& filter, const QString& path = TALVENPrefs::fileURL()) {
    return testenv::commandOutput("jq -c '" + filter + "' '" + path.toStdString() + "' | tr -d '\\n'");
  }

  static QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
};
