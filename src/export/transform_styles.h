#pragma once
// The text styles and fixed colours the transform pane and its result rows
// share, and a one-line label that truncates its text in the middle. Main
// thread only.
#include <QColor>
#include <QFont>
#include <QLabel>

namespace transformstyle {

// Text styles in points.
inline constexpr int kBody = 13;
inline constexpr int kCaption = 11;
inline constexpr int kCaption2 = 10;

// The secondary foreground, and the desktop's standard orange and red.
QColor secondary();
QColor orange();
QColor red();

}  // namespace transformstyle

class QPushButton;
// A filled button in the tint, its text in the colour readable on it; paler
// while disabled.
void styleProminentButton(QPushButton& button, const QColor& tint);

// A label on one line whose text, when it does not fit, loses its middle.
class MiddleElidedLabel : public QLabel {
 public:
  explicit MiddleElidedLabel(QWidget* parent = nullptr);
  // The whole text (text() gives what is shown).
  void setFullText(const QString& text);
  const QString& fullText() const { return full_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  QSize minimumSizeHint() const override;

 private:
  void elide();
  QString full_;
};
