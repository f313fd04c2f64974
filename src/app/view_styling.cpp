/*
 * Runs a view's apply function again whenever its texts or colours may be out of date. Each
 * registration creates a StylingFollower, an event filter owned by the view; keepStyled also
 * follows showing and the theme signal, while followLanguage, on which the localize functions
 * rest, reacts to the language alone. announceLanguageChange sets the language path going by
 * posting an event to every top-level window.
 */
#include "app/view_styling.h"

#include "app/lang.h"
#include "app/theme_manager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

namespace {

// A child of the view, so it goes with it: applies again when the view gets
// one of the events it follows.
class StylingFollower : public QObject {
 public:
  StylingFollower(QWidget& view, std::function<void()> apply, bool onShow)
      : QObject(&view), apply_(std::move(apply)), onShow_(onShow) {
    view.installEventFilter(this);
  }
  void apply() { apply_(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != parent()) return false;
    if (event->type() == QEvent::LanguageChange || (onShow_ && event->type() == QEvent::Show)) apply_();
    // False lets the event go on to the view, which still needs it for its own handling.
    return false;
  }

 private:
  std::function<void()> apply_;
  bool onShow_;
};

}  // namespace

void keepStyled(QWidget& view, std::function<void()> apply) {
  auto* follower = new StylingFollower(view, std::move(apply), true);
  follower->apply();
  // The follower is the connection's context and dies with the view, so the captured view is not
  // used after its end.
  QObject::connect(&ThemeManager::shared(), &ThemeManager::themeChanged, follower, [follower, &view] {
    follower->apply();
    view.update();
  });
}

// The event queue takes ownership of a posted event, so each window needs a new one.
void announceLanguageChange() {
  // Posted like Qt's own (after a translator is installed), so a view never
  // rebuilds itself inside the control whose choice changed the language.
  for (QWidget* window : QApplication::topLevelWidgets())
    QCoreApplication::postEvent(window, new QEvent(QEvent::LanguageChange));
}

// Each call adds a follower and none replaces an earlier one. Qt runs the filter installed last
// first, so with two keys on one label the older key's text would be set last; register once for
// each text.
void followLanguage(QWidget& widget, std::function<void()> apply) {
  (new StylingFollower(widget, std::move(apply), false))->apply();
}

void localizeText(QLabel& label, const QString& key) {
  followLanguage(label, [&label, key] { label.setText(localized(key)); });
}

void localizeText(QAbstractButton& button, const QString& key) {
  followLanguage(button, [&button, key] { button.setText(localized(key)); });
}

void localizeToolTip(QWidget& widget, const QString& key) {
  followLanguage(widget, [&widget, key] { widget.setToolTip(localized(key)); });
}

void localizePlaceholder(QLineEdit& field, const QString& key) {
  followLanguage(field, [&field, key] { field.setPlaceholderText(localized(key)); });
}

// Both roles are set because labels draw with WindowText and buttons with ButtonText.
void setTextColour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, colour);
  palette.setColor(QPalette::ButtonText, colour);
  widget->setPalette(palette);
}

QColor withOpacity(QColor colour, qreal opacity) {
  // Scales the alpha the colour already has: 0.5 at an opacity of 0.5 gives 0.25.
  colour.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
  return colour;
}
