#pragma once
// The content of a window whose view no folder has registered yet: its title
// on the window's background, at the window's first size.
#include <QSize>
#include <QWidget>

class TALVENWindowPlaceholder : public QWidget {
  Q_OBJECT
 public:
  TALVENWindowPlaceholder(const QString& title, QSize size, QWidget* parent = nullptr);
  QSize sizeHint() const override { return size_; }

 private:
  QSize size_;
};
