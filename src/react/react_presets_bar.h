#pragma once
// The reaction editor's presets bar: a header with the reload button
// (Ctrl+R) over one chip per preset of the library — its icon, name and
// length at the stage tempo — that puts the preset's steps under the selected
// trigger of the current object. Main thread only.
#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <vector>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;
class ReactTabModel;
struct TlvPreset;

class ReactPresetChip : public QAbstractButton {
  Q_OBJECT
 public:
  ReactPresetChip(QString icon, QString name, QString length, QWidget* parent = nullptr);
  const QString& name() const { return name_; }
  const QString& length() const { return length_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString icon_, name_, length_;
};

class ReactPresetsBar : public QWidget {
  Q_OBJECT
 public:
  explicit ReactPresetsBar(ReactTabModel& model, QWidget* parent = nullptr);

  // Builds the chips again from the library (a reload, the tempo, the language).
  void rebuild();
  void applyTexts();

  QToolButton* reloadButton() const { return reload_; }
  const std::vector<ReactPresetChip*>& chips() const { return chips_; }
  // Shown instead of the chips while the library is empty.
  QLabel* emptyLabel() const { return empty_; }

 private:
  ReactTabModel& model_;
  QLabel* symbol_;
  QLabel* title_;
  QToolButton* reload_;
  QScrollArea* scroll_;
  QWidget* strip_;
  QHBoxLayout* row_;
  QLabel* empty_;
  std::vector<ReactPresetChip*> chips_;
};
