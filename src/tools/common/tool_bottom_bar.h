#pragma once
// The bottom bar of a tool pane: the pane's badge or fields at the leading
// end, room, then its buttons at the trailing end, 10 apart, at 11 pt. A
// button's Ctrl key presses it while the keyboard focus is in the pane and the
// button is enabled, before the menu's key of the same name (Ctrl+S saves the
// report, not the package). The main action is prominent in "accent".
// Main thread only.
#include <QKeySequence>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;
class ToolPaneKeys;

class ToolBottomBar : public QWidget {
  Q_OBJECT
 public:
  // pane: the pane whose focus the keys need.
  explicit ToolBottomBar(QWidget& pane, QWidget* parent = nullptr);
  QHBoxLayout* leading() const { return leading_; }
  // The line at the leading end that says why the last report was not written
  // (11 pt, object name "warning"); the pane sets its text and colour.
  QLabel* addWarning();
  // Appends a button labelled with the key's text (an empty key: the pane labels it).
  QPushButton* addButton(const QString& labelKey, const QKeySequence& key = {}, bool mainAction = false);
  // One more key for a button of this bar.
  void addKey(QPushButton& button, const QKeySequence& key);

 private:
  QHBoxLayout* leading_;
  QHBoxLayout* buttons_;
  ToolPaneKeys* keys_;
};
