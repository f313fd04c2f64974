#pragma once
// A live sample of a theme: seven role swatches ("base", "surface", "accent",
// "accent2", "ok", "warn", "glow") outlined in its "line" colour, and a strip
// in its "surface" colour holding a sample button and a live indicator. Every
// colour comes from the theme shown; a role it lacks is magenta. Main thread only.
#include "app/theme.h"

#include <QWidget>

class ThemePreview : public QWidget {
  Q_OBJECT
 public:
  explicit ThemePreview(QWidget* parent = nullptr);
  const TLVTheme& theme() const { return theme_; }
  void setTheme(const TLVTheme& theme);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TLVTheme theme_;
};
