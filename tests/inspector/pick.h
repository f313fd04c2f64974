#pragma once
// Chooses an entry of a menu picker as a user does with the keyboard: opens
// its list, walks to the entry and takes it with Return.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>

inline void pick(QComboBox* picker, const QString& text) {
  ASSERT_NE(picker, nullptr);
  const int index = picker->findText(text);
  ASSERT_GE(index, 0) << text.toStdString();
  picker->showPopup();
  QAbstractItemView* list = picker->view();
  ASSERT_TRUE(list->isVisible());
  if (!list->currentIndex().isValid()) QTest::keyClick(list, Qt::Key_Home);
  while (list->currentIndex().row() < index) QTest::keyClick(list, Qt::Key_Down);
  while (list->currentIndex().row() > index) QTest::keyClick(list, Qt::Key_Up);
  ASSERT_EQ(list->currentIndex().row(), index);
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_FALSE(list->isVisible());
}
