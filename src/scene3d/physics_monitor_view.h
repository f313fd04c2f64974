#pragma once
// The physics monitor window's content: ten times a second, what the physics
// of moving objects does to each track of the project (distance, gain,
// Doppler, delay, inside or outside the room), the room's reverberation time,
// volume and automatic reverb below, and the global bypass (Ctrl+B) in the
// header. A banner says when the physics moves no sound. Main thread.
#include <QWidget>

#include <functional>
#include <vector>

class EditProject;
class PhysicsTable;
class QAbstractButton;
class QLabel;
class QTimer;
class TALVENPrefs;

class PhysicsMonitorView : public QWidget {
  Q_OBJECT
 public:
  PhysicsMonitorView(EditProject& edit, TALVENPrefs& prefs, QWidget* parent = nullptr);

  // One refresh: the bypass button follows the global flag, the rows, banner,
  // body and metrics are read again. The view's timer runs it every 0.1 s.
  void onTick();
  // Inverts the button's state and sets the global bypass to it (Ctrl+B).
  void toggleBypass();

  bool bypass() const { return bypass_; }
  QAbstractButton* bypassButton() const { return bypassButton_; }
  QWidget* banner() const { return banner_; }
  QLabel* emptyText() const { return emptyText_; }
  PhysicsTable* table() const { return table_; }
  QLabel* rt60Value() const { return rt60_; }
  QLabel* volumeValue() const { return volume_; }
  QWidget* autoResult() const { return autoResult_; }
  QLabel* autoResultValue() const { return autoValue_; }
  QLabel* inactiveNote() const { return inactiveNote_; }
  QTimer* tickTimer() const { return tick_; }

 private:
  QWidget* makeHeader();
  QWidget* makeBanner();
  QWidget* makeMetrics();
  QWidget* metric(const QString& key, QLabel*& value);
  void refresh();

  EditProject& edit_;
  TALVENPrefs& prefs_;
  bool bypass_;
  QAbstractButton* bypassButton_ = nullptr;
  QWidget* banner_ = nullptr;
  QLabel* emptyText_ = nullptr;
  std::vector<QLabel*> captions_;  // the dim texts, in the theme's dim colour
  PhysicsTable* table_ = nullptr;
  QLabel* rt60_ = nullptr;
  QLabel* volume_ = nullptr;
  QWidget* autoResult_ = nullptr;
  QLabel* autoValue_ = nullptr;
  QLabel* inactiveNote_ = nullptr;
  QTimer* tick_ = nullptr;
};
