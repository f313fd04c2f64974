#pragma once
// The reference pane's file chips: a symbol and the file's name (at most 150
// wide, shortened in its middle) on a rounded plate, drawn as the own master,
// the compared reference or another reference; and the add chip (a plus).
// Main thread only.
#include <QAbstractButton>

class RefFileChip : public QAbstractButton {
  Q_OBJECT
  Q_PROPERTY(QString look READ look)
 public:
  enum class Look { own, selected, other, add };
  RefFileChip(Look look, const QString& name, QWidget* parent = nullptr);
  QString look() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString shownName() const;

  Look look_;
};
