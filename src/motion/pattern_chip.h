#pragma once
// The flat rounded buttons of the pattern choosers: group chips, the picker's
// text chips and the grid's cells share one look, a rounded rectangle filled
// and outlined by the caller's colours around a centred text (with an optional
// dot before it). Main thread only.
#include <QAbstractButton>
#include <QColor>

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

class ChipStrip;

struct PatternChipLook {
  QColor fill;
  QColor stroke = Qt::transparent;
  qreal strokeWidth = 1;
  QColor text;
  std::optional<QColor> dot;  // a 5 × 5 dot before the text
  int padH = 9;
  int padV = 5;
  qreal radius = 5;
};

class PatternChip : public QAbstractButton {
  Q_OBJECT
 public:
  PatternChip(const QString& text, const QFont& font, QWidget* parent = nullptr);

  void setLook(const PatternChipLook& look);
  const PatternChipLook& look() const { return look_; }
  bool hasDot() const { return look_.dot.has_value(); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PatternChipLook look_;
};

// One chip per group of the catalogue, in its order, added to the strip: the
// group's label in the 10-point monospaced font, named by the group id; a
// press opens the group.
std::vector<PatternChip*> addGroupChips(ChipStrip& strip, const std::function<void(std::string_view)>& open);
