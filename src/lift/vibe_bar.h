#pragma once
// A one-line strip of buttons, one per role distribution preset: the label
// "vibe.title", then the presets in list order (built-ins first, then the
// user's, read when the bar is built) in a horizontal scroll without bars
// that the wheel scrolls sideways.
// Pressing a button hands that preset to the owner; the bar changes nothing
// itself. Two user presets that share an id each get a button. Main thread.
#include <QAbstractButton>
#include <QWidget>

#include <functional>

#include "project/dist_preset.h"

// One preset's name on a plate (white at 0.08, outlined 1 in white at 0.12,
// radius 6, padded 10 by 5), monospaced 11.
class TALVENVibeButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit TALVENVibeButton(const QString& name, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class TALVENVibeBar : public QWidget {
  Q_OBJECT
 public:
  using ApplyAction = std::function<void(const TALVENDistPreset&)>;
  explicit TALVENVibeBar(ApplyAction onApply, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
