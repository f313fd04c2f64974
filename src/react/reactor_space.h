#pragma once
// The side panel's reactor: one pad per trigger source the project's reactive
// objects listen to, to fire impulses and latch values on the trigger bus by
// hand at an adjustable amount, and below a divider the user controls editor.
// The pads follow the project's tracks at every change. Held values and the
// pulse live with the panel: when it hides or goes, every held value leaves
// the bus, the one the composition root hands it. Each bus write holds the
// bus's lock for one change. Main thread only.
#include "react/react_pad.h"
#include "react/used_triggers.h"

#include <QWidget>

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

class EditProject;
class QLabel;
class QScrollArea;
class QSlider;
class QToolButton;
class QVBoxLayout;
class TALVENControlsEditor;
class TALVENTriggerBus;

class TALVENReactorSpace : public QWidget {
  Q_OBJECT
 public:
  static constexpr double initialAmount = 0.9;
  static constexpr double pulse_s = 0.35;  // an impulse stands on the bus this long
  static constexpr int maxListHeight = 300;

  TALVENReactorSpace(EditProject& edit, TALVENTriggerBus& bus, QWidget* parent = nullptr);
  ~TALVENReactorSpace() override;

  // Runs work on the main thread delay_ms from now; a timer unless a test steps it.
  std::function<void(double delay_ms, std::function<void()> work)> runLater;

  const std::set<std::string>& held() const { return held_; }
  const std::string& pulse() const { return pulse_; }
  double amount() const { return amount_; }

  // An impulse pad: its key at the amount on the bus, pulsing until endPulse 0.35 s later.
  void fire(const std::string& key);
  // The key off the bus; the pulse ends when it is still this key's.
  void endPulse(const std::string& key);
  // A value pad pressed: its key held at the amount.
  void hold(const std::string& key);
  // A held value pad pressed again.
  void release(const std::string& key);
  // Every held key off the bus; nothing held, nothing pulsing.
  void releaseAll();

  // What the panel shows.
  std::vector<TALVENReactPad*> pads() const { return pads_; }
  TALVENReactPad* pad(const std::string& key) const;
  QSlider* amountSlider() const { return amountSlider_; }
  QLabel* amountText() const { return amountText_; }
  QToolButton* releaseAllButton() const { return releaseAll_; }
  QWidget* emptyState() const { return empty_; }
  TALVENControlsEditor* controlsEditor() const { return controls_; }

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  // The pad of the source at the list's position (from 0): numbered 1 to 9, lit while held or pulsing.
  TALVENReactPad::Record makePad(size_t position, const TlvUsedTrigger& source) const;
  void showTriggers();
  void showState();
  void applyTexts();
  void dropHeldValues();

  EditProject& edit_;
  TALVENTriggerBus& bus_;
  std::set<std::string> held_;
  std::string pulse_;
  double amount_ = initialAmount;
  std::vector<TlvUsedTrigger> shown_;

  QWidget* playing_;  // amount row, pads, release-all, hint
  QLabel* amountLabel_;
  QSlider* amountSlider_;
  QLabel* amountText_;
  QScrollArea* padArea_;
  QVBoxLayout* padList_;
  std::vector<TALVENReactPad*> pads_;
  QToolButton* releaseAll_;
  QLabel* hint_;
  QWidget* empty_;
  QLabel* emptySymbol_;
  QLabel* emptyText_;
  QWidget* divider_;
  TALVENControlsEditor* controls_;
};
