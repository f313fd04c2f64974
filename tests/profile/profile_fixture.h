#pragma once
// The profile sheet over a project on a manual clock with recorded calls,
// rooted in a folder of the user's (not one of the program's), shown and
// active, with helpers that drive its controls by mouse and keyboard.
#include "app/iso_slider.h"
#include "app/lang.h"
#include "core/prefs.h"
#include "profile/edit_profile_view.h"
#include "project/edit_project.h"
#include "project/recording_context.h"
#include "support/test_env.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

struct ProfileFixture : ::testing::Test {
  ContextRecorder rec;
  EditProjectContext context = rec.context();
  std::unique_ptr<EditProject> edit;
  TALVENPrefs prefs;
  QStringList opened;  // windows the sheet asked to open
  std::unique_ptr<EditProfileView> view;
  QString folder;

  void SetUp() override {
    TALVENLang::shared().setLanguage(QStringLiteral("en"));
    folder = QString::fromStdString(testenv::scratchFolder("profile-" + std::to_string(++serial())));
    build();
  }
  void TearDown() override { onNewProject.clear(); }

  void build() {
    edit = std::make_unique<EditProject>(context);
    edit->resetProject(folder);
    show();
  }
  void show() {
    view = std::make_unique<EditProfileView>(*edit, prefs, [this](const QString& id) { opened << id; });
    view->resize(880, 600);
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
  }
  static int& serial() {
    static int n = 0;
    return n;
  }

  template <typename T = QWidget>
  T* find(const QString& name) const {
    // The shown tab's content only: a replaced content may linger until deleted.
    QWidget* content = view->findChild<QWidget*>(QStringLiteral("content_") + view->tab());
    return content ? content->findChild<T*>(name) : nullptr;
  }
  QPushButton* button(const QString& name) const { return view->findChild<QPushButton*>(name); }
  QLineEdit* number(const QString& holder) const {
    QWidget* w = find(holder);
    return w ? w->findChild<QLineEdit*>(QStringLiteral("number")) : nullptr;
  }

  void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view.get(), static_cast<Qt::Key>(k),
                    mods);
  }
  void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2)); }
  // Replaces a field's text by typing, one keystroke at a time.
  void type(QLineEdit* field, const QString& text) {
    ASSERT_TRUE(field);
    QTest::mouseClick(field, Qt::LeftButton);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
  }
  // A number field takes what was typed when the edit ends.
  void typeNumber(QLineEdit* field, const QString& text) {
    type(field, text);
    QTest::keyClick(field, Qt::Key_Return);
  }
  // Chooses a picker's entry with the arrow keys, as a user does on a closed picker.
  void choose(QComboBox* box, int index) {
    ASSERT_TRUE(box);
    box->setFocus();
    for (int step = 0; step < 20 && box->currentIndex() != index; ++step)
      QTest::keyClick(box, box->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(box->currentIndex(), index);
  }
  void chooseData(QComboBox* box, const QVariant& data) { choose(box, box->findData(data)); }
  void slideTo(IsoSlider* slider, float value) {
    ASSERT_TRUE(slider);
    QTest::mouseClick(slider, Qt::LeftButton, {}, slider->thumbCentre(value).toPoint());
  }
  void tab(int position) { QTest::keyClick(view.get(), static_cast<Qt::Key>(Qt::Key_0 + position), Qt::ControlModifier); }
  size_t pushesAfter(double seconds) {
    rec.clock->advance(seconds);
    return rec.movements.size();
  }
};
