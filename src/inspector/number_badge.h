#pragma once
// The object number in a 26 × 26 disc: filled with the accent and the number
// in the base colour while the track is enabled, an outlined dim ring with a
// dim number while it is not. Pressing it is the caller's business.
#include <QAbstractButton>

class NumberBadge : public QAbstractButton {
  Q_OBJECT
 public:
  NumberBadge(long long number, bool enabled, QWidget* parent = nullptr);
  void showEnabled(bool enabled);
  bool shownEnabled() const { return enabled_; }
  QSize sizeHint() const override { return {26, 26}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  long long number_;
  bool enabled_;
};
