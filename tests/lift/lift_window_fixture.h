#pragma once
// What the lift window tests share: the shipped texts of a language with
// scripted dialogs, a distribution store over a fresh folder of its own, stereo
// and other WAV files written in a scratch folder, the pickers chosen with the
// keys, the apply menu's items clicked, and a widget's pixel colour.
// Header only; main thread.
#include "app/lang.h"
#include "core/scripted_dialogs.h"
#include "lift/distribution_store.h"
#include "support/float_wav.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <memory>
#include <string>

namespace liftfixture {

// The texts of the language (both lookups) and scripted dialogs while it lives.
struct Dialogs {
  testenv::BundleLanguage language;
  ScriptedDialogs::Script script;
  explicit Dialogs(const char* code = "en") : language(QString::fromLatin1(code)) {
    TALVENLang::shared().setLanguage(QString::fromLatin1(code));
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  }
  ~Dialogs() {
    setTalvenDialogs(nullptr);
    TALVENLang::shared().setLanguage(QStringLiteral("system"));
  }
};

// A fresh empty folder below the scratch root.
inline QString freshFolder(const std::string& name) {
  static int count = 0;
  const QString path = QString::fromStdString(testenv::scratchFolder("lift_windows")) + QLatin1Char('/') +
                       QString::fromStdString(name) + QString::number(++count);
  QDir(path).removeRecursively();
  QDir().mkpath(path);
  return path;
}

// A store over a folder of its own, seeded with the built-ins.
inline std::unique_ptr<TALVENDistributionStore> freshStore() {
  return std::make_unique<TALVENDistributionStore>(freshFolder("store") + QStringLiteral("/distributions"));
}

// A file of tones: channel c at 220 + 170c Hz, half scale.
inline QString writeTones(const QString& path, double rate = 48000, int channels = 2, double seconds = 0.5) {
  const auto frames = static_cast<size_t>(std::lround(rate * seconds));
  std::vector<std::vector<float>> planes(static_cast<size_t>(channels), std::vector<float>(frames));
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      planes[static_cast<size_t>(c)][i] =
          static_cast<float>(0.5 * std::sin(2 * M_PI * (220.0 + 170 * c) * double(i) / rate));
  testenv::writeFloatWav(path.toStdString(), planes, rate);
  return path;
}

// Chooses a picker's entry of that text with the arrow keys, as on a closed picker.
inline void choose(QComboBox* box, const QString& text) {
  ASSERT_TRUE(box);
  const int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
  ASSERT_GE(index, 0) << text.toStdString();
  box->setFocus();
  if (box->currentIndex() < 0) QTest::keyClick(box, Qt::Key_Home);
  for (int step = 0; step < 40 && box->currentIndex() != index; ++step)
    QTest::keyClick(box, box->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
  ASSERT_EQ(box->currentIndex(), index);
}

inline void click(QWidget* widget) {
  ASSERT_TRUE(widget);
  QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
}

// Clicks the item of the menu that pops up from the button.
inline void clickMenuItem(QWidget* button, const QString& item) {
  QTimer::singleShot(0, [item] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    QAction* action = menu->findChild<QAction*>(item);
    ASSERT_TRUE(action);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
  });
  click(button);
}

}  // namespace liftfixture
