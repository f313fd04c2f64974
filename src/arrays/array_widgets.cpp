/*
 * Builds widgets without a parent, which the caller must place in a layout or own. Their colours
 * and key texts are set inside callbacks handed to keepStyled and followLanguage, so that they can
 * be applied again later. paintWindow registers no such callback and sets its palettes once per
 * call.
 */
#include "arrays/array_widgets.h"

#include "app/theme_manager.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "core/number_text.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QPushButton>

namespace arrayui {

namespace {

// The style hint lets Qt choose another fixed-width font where no family is called "monospace".
QFont sized(QFont font, int pixels, bool bold = false, bool mono = false) {
  if (mono) font.setFamily(QStringLiteral("monospace"));
  font.setStyleHint(mono ? QFont::Monospace : QFont::AnyStyle);
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

}  // namespace

QLabel* label(const QString& text, int pixels, const QString& role, bool bold, bool mono) {
  auto* l = new QLabel(text);
  l->setFont(sized(l->font(), pixels, bold, mono));
  // Inside a list a label would take the list's text role, which its colour does not set.
  l->setForegroundRole(QPalette::WindowText);
  if (!role.isEmpty()) keepStyled(*l, [l, role] { setTextColour(l, themeColor(role)); });
  return l;
}

QLabel* keyLabel(const QString& key, int pixels, const QString& role, bool bold) {
  QLabel* l = label(QString(), pixels, role, bold);
  followLanguage(*l, [l, key] { l->setText(talvenLocalized(key)); });
  return l;
}

QPushButton* linkButton(int pixels) {
  auto* b = new QPushButton;
  b->setFlat(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setFont(sized(b->font(), pixels));
  // Goes through colourLink so that a theme change keeps a disabled link dimmed.
  keepStyled(*b, [b] { colourLink(b); });
  return b;
}

void colourLink(QPushButton* link) {
  setTextColour(link, themeColor(link->isEnabled() ? QStringLiteral("accent") : QStringLiteral("textDim")));
}

QFrame* divider(QFrame::Shape shape) {
  auto* f = new QFrame;
  f->setFrameShape(shape);
  f->setFrameShadow(QFrame::Plain);
  keepStyled(*f, [f] {
    // A plain frame draws its line in the WindowText colour, so only that role changes.
    QPalette p = f->palette();
    p.setColor(QPalette::WindowText, withOpacity(themeColor(QStringLiteral("textDim")), 0.3));
    f->setPalette(p);
  });
  return f;
}

void paintWindow(QWidget& window, QAbstractItemView& list) {
  QPalette p = window.palette();
  p.setColor(QPalette::Window, themeColor(QStringLiteral("base")));
  p.setColor(QPalette::Highlight, themeColor(QStringLiteral("accent")));
  window.setPalette(p);
  // Read after the window's palette is set, so a list inside the window starts from the new
  // colours. It needs its own Highlight: 22 percent of the accent instead of the window's full
  // shade.
  QPalette listPalette = list.palette();
  listPalette.setColor(QPalette::Highlight, withOpacity(themeColor(QStringLiteral("accent")), 0.22));
  listPalette.setColor(QPalette::Base, themeColor(QStringLiteral("surface")));
  list.setPalette(listPalette);
}

// The format must hold one floating-point conversion: "%.1f" with 12.34 gives "12.3".
QString formatted(const char* format, double value) { return QString::fromStdString(formatC(format, value)); }

}  // namespace arrayui
