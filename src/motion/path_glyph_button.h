#pragma once
// The plain symbol buttons of the path editor's node cards, drawn by the
// program in one theme colour so every button shows its symbol on a desktop
// without an icon theme; a disabled button is drawn faint. Main thread only.
#include <QAbstractButton>

enum class PathGlyph { scope, fromObject, chevronUp, chevronDown, trash, uturnUp, uturnDown };

class PathGlyphButton : public QAbstractButton {
  Q_OBJECT
 public:
  PathGlyphButton(PathGlyph glyph, const QString& colourRole, QWidget* parent = nullptr);

  PathGlyph glyph() const { return glyph_; }
  void setGlyph(PathGlyph glyph, const QString& colourRole);

  QSize sizeHint() const override { return {18, 18}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PathGlyph glyph_;
  QString colourRole_;
};
