#pragma once
// The page of a window, tab or pane whose view is not part of this version:
// its title and the line saying that it is not available, on the window's
// background, at the window's first size. The texts follow the language.
#include <QSize>
#include <QWidget>
#include <functional>

class QLabel;

class TALVENWindowPlaceholder : public QWidget {
  Q_OBJECT
 public:
  // title gives the title in the current language.
  TALVENWindowPlaceholder(std::function<QString()> title, QSize size, QWidget* parent = nullptr);
  QSize sizeHint() const override { return size_; }
  // The window keeps its first size: the wrapping lines do not set its height.
  bool hasHeightForWidth() const override { return false; }

  QString titleText() const;
  QString unavailableText() const;

 private:
  void applyTexts();

  QSize size_;
  std::function<QString()> titleOf_;
  QLabel* title_;
  QLabel* unavailable_;
};
