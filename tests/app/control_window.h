#pragma once
// A shown, active window for the shared controls' tests: focus, key presses
// and shortcuts reach widgets only in the active window.
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

class ControlWindow : public QWidget {
 public:
  ControlWindow() {
    column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(24, 24, 30));
    setPalette(dark);
    setAutoFillBackground(true);
  }

  // Adds a control and shows the window active, sized to its contents.
  template <typename W>
  W* add(W* control) {
    column->addWidget(control);
    return control;
  }
  void showActive(QSize size = {320, 240}) {
    resize(size);
    setFocus();  // no control starts with the focus (and an edit)
    show();
    activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(this));
  }

  QVBoxLayout* column;
};

// Clicks into a line edit, replaces its text by typing, and presses Return.
inline void typeAndReturn(QWidget* field, const QString& text) {
  QTest::mouseClick(field, Qt::LeftButton);
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(field, Qt::Key_Backspace);
  QTest::keyClicks(field, text);
  QTest::keyClick(field, Qt::Key_Return);
}
