#pragma once
// The rows of the DJ setlist bar: one per setlist (symbol, name, item count)
// and one per item of the active setlist (symbol, title, tempo, energy). A row
// shows what it is given and reports clicks, double clicks and its context
// menu to its owner; it keeps no setlist state. Main thread only.
#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;

// What a row reports. The menu callback gets the global position of the request.
struct DJBarRowActions {
  std::function<void()> click;
  std::function<void()> doubleClick;
  std::function<void(const QPoint& globalPos)> menu;
};

class DJBarRow : public QWidget {
  Q_OBJECT
 public:
  // A row with a symbol at its start and a white fill at opacity 0.1 while lit.
  DJBarRow(DJBarRowActions actions, QWidget* parent = nullptr);
  void setLit(bool lit);
  bool lit() const { return lit_; }
  // The symbol as drawn: its name and colour (read by the row's tests).
  QString symbol() const { return symbol_; }
  QColor symbolColor() const { return symbolColor_; }

 protected:
  void setSymbol(const QString& symbol, const QColor& colour);
  // A text drawn in "textDim", or in "textPrimary" while the row is lit.
  void addDim(QLabel* label);
  void showDim();
  QLabel* icon() const { return icon_; }
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  DJBarRowActions actions_;
  QLabel* icon_;
  QString symbol_;
  QColor symbolColor_;
  QList<QLabel*> dim_;
  bool lit_ = false;
};

// A setlist: "music.note.list" in "textDim" while its default root is online,
// else "externaldrive.badge.xmark" in orange; its name; its item count.
class DJSetlistRow final : public DJBarRow {
  Q_OBJECT
 public:
  DJSetlistRow(const QString& name, qsizetype count, bool rootOnline, DJBarRowActions actions,
               QWidget* parent = nullptr);
};

// An item: "waveform" in "textDim" when it resolves to a file, else
// "exclamationmark.triangle" in orange; the title (the ref when empty); the
// tempo "%.0f" when above 0; "•" min(energy, 5) times when energy is 1 or more.
class DJSetItemRow final : public DJBarRow {
  Q_OBJECT
 public:
  DJSetItemRow(const QString& title, const QString& ref, double bpm, qint64 energy, bool resolves,
               DJBarRowActions actions, QWidget* parent = nullptr);
  const QString& ref() const { return ref_; }
  // The texts shown beside the title (empty when not shown).
  static QString tempoText(double bpm);
  static QString energyText(qint64 energy);

 private:
  QString ref_;
};

// The orange of offline roots, missing files and the bar's status.
QColor djBarWarningColor();
