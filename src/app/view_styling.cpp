#include "app/view_styling.h"

#include "app/theme_manager.h"

#include <QEvent>
#include <QPalette>
#include <QWidget>

namespace {

// A child of the view, so it goes with it: applies on each show of the view.
class StylingFollower : public QObject {
 public:
  StylingFollower(QWidget& view, std::function<void()> apply) : QObject(&view), apply_(std::move(apply)) {
    view.installEventFilter(this);
  }
  void apply() { apply_(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched == parent()) apply_();
    return false;
  }

 private:
  std::function<void()> apply_;
};

}  // namespace

void keepStyled(QWidget& view, std::function<void()> apply) {
  auto* follower = new StylingFollower(view, std::move(apply));
  follower->apply();
  QObject::connect(&ThemeManager::shared(), &ThemeManager::themeChanged, follower, [follower, &view] {
    follower->apply();
    view.update();
  });
}

void setTextColour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, colour);
  palette.setColor(QPalette::ButtonText, colour);
  widget->setPalette(palette);
}

QColor withOpacity(QColor colour, qreal opacity) {
  colour.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
  return colour;
}
