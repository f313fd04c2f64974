#pragma once
// Pieces of the pattern choosers' layout: a horizontal strip of chips that
// scrolls without scroll bars (the wheel scrolls it sideways), a panel with
// a rounded background in a theme role, and a thin divider line. Main thread
// only.
#include <QScrollArea>
#include <QString>
#include <QWidget>

class QHBoxLayout;

class ChipStrip : public QScrollArea {
  Q_OBJECT
 public:
  explicit ChipStrip(int spacing, QWidget* parent = nullptr);
  void addChip(QWidget* chip);

 protected:
  void wheelEvent(QWheelEvent* event) override;

 private:
  QHBoxLayout* row_;
};

class RoundedPanel : public QWidget {
  Q_OBJECT
 public:
  RoundedPanel(const QString& fillRole, qreal radius, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString fillRole_;
  qreal radius_;
};

class ThinDivider : public QWidget {
  Q_OBJECT
 public:
  explicit ThinDivider(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
