#include "core/dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QAbstractButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Presses the alert's button "b<index>" once the alert is up. The box lays its
// buttons out in the platform's order, so they are found by text.
void pressWhenShown(int index) {
  QTimer::singleShot(0, [index] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      if (!box || !box->isVisible()) continue;
      for (QAbstractButton* button : box->buttons())
        if (button->text() == QString("b%1").arg(index)) button->click();
      return;
    }
    ADD_FAILURE() << "no alert shown";
  });
}

}  // namespace

TEST(Dialogs, QtAlertGivesThePressedButtonsIndex) {
  setTalvenDialogs(nullptr);
  TALVENAlert alert;
  alert.message = "Title";
  alert.buttons = {"b0", "b1", "b2"};
  alert.destructiveButton = 1;
  for (const int index : {0, 1, 2}) {
    pressWhenShown(index);
    EXPECT_EQ(talvenDialogs().runAlert(alert), index);
  }
}
