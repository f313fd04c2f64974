#pragma once
// The small widgets the array windows build their rows from: labels in a theme
// role's colour, labels showing a key's text, link buttons and dividers, all
// following theme and language changes. Main thread.
#include <QFrame>
#include <QString>

class QAbstractItemView;
class QLabel;
class QPushButton;

namespace arrayui {

inline constexpr int kHeadlinePixels = 13, kBodyPixels = 13, kCaptionPixels = 11, kCaption2Pixels = 10;

// A label in a theme role's colour, following theme changes (no role: the palette's text colour).
QLabel* label(const QString& text, int pixels, const QString& role, bool bold = false, bool mono = false);
// A label showing a key's text, following the language.
QLabel* keyLabel(const QString& key, int pixels, const QString& role, bool bold = false);
// A flat button that reads like a link, in the accent colour (dimmed while disabled).
QPushButton* linkButton(int pixels);
// Colours a link button after its enabled state changed.
void colourLink(QPushButton* link);
// A thin line in a faint shade of "textDim".
QFrame* divider(QFrame::Shape shape);
// An array window's colours: "base" behind it, "accent" as its tint, its list
// on "surface" with the selected row in a shade of the accent, so that the
// row's texts still read. Call again on a theme change.
void paintWindow(QWidget& window, QAbstractItemView& list);
// A number through a printf format in the C locale.
QString formatted(const char* format, double value);

}  // namespace arrayui
