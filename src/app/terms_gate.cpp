/*
 * Splits the gate into a widget that lays out the text and only emits signals, and
 * presentIfNeeded, which puts it in a modal dialog and decides what those signals do. The call
 * blocks in the dialog's own event loop until the window ends. Colours are kept apart from the
 * layout: each label carries a role name as a property, and applyTheme turns the roles into style
 * sheets, once at construction and again on every theme change.
 */
#include "app/terms_gate.h"

#include "app/colors.h"
#include "app/maker_addresses.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "core/localized_text.h"
#include "core/prefs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// HexRgb drops the alpha: red 255 with alpha 128 becomes "#ff0000", so style sheets built with it
// draw opaque colours.
QString colorCss(const QColor& color) { return color.name(QColor::HexRgb); }

// Stores the role, not a colour, so that applyTheme can recolour the label later. A label without
// the property would look up an empty role name and normally turn magenta.
QLabel* wrappingLabel(const QString& text, const QFont& font, const QString& role, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setFont(font);
  label->setProperty("themeRole", role);
  return label;
}

// The gate's window: it has no cancel path, so Escape and a close request from
// the window manager leave it open; only acceptance (or quitting) ends it.
class TermsDialog : public QDialog {
 public:
  using QDialog::QDialog;
  // Acceptance still ends the window, because accept() does not pass through reject().
  void reject() override {}

 protected:
  void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

}  // namespace

void openTermsPage() { QDesktopServices::openUrl(QUrl(maker::kTermsURL)); }

TALVENTermsGate::TALVENTermsGate(ThemeManager& themeMgr, QWidget* parent) : QWidget(parent), themeMgr_(themeMgr) {
  setObjectName("termsGate");
  setFixedWidth(480);
  // Needed for the Window colour that applyTheme sets in the palette to be painted; a child widget
  // does not fill its own background by default.
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  column->setSpacing(14);
  column->setContentsMargins(24, 24, 24, 20);
  column->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  column->addWidget(wrappingLabel(talvenLocalized("terms_title"), pointFont(20, QFont::Bold), "textPrimary", this));
  column->addWidget(wrappingLabel(talvenLocalized("terms_intro"), pointFont(13), "textDim", this));

  auto* summary = new QVBoxLayout;
  summary->setSpacing(8);
  for (const QString& key : lines_) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* bullet = new QLabel(QStringLiteral("•"), this);
    bullet->setFont(pointFont(13));
    bullet->setProperty("themeRole", "accent");
    row->addWidget(bullet, 0, Qt::AlignTop);
    // The margins leave 432 of the 480 pixels; the stretch of 1 gives the text all of that except
    // the bullet and the gap of 8. Top alignment keeps the bullet beside the first line when the
    // text wraps.
    row->addWidget(wrappingLabel(talvenLocalized(key), pointFont(13), "textPrimary", this), 1, Qt::AlignTop);
    summary->addLayout(row);
  }
  column->addLayout(summary);
  // Shows the same constant that acceptance stores, so the version read and the version recorded
  // agree.
  column->addWidget(wrappingLabel(talvenLocalizedFormat("terms_full", {QString::fromLatin1(currentVersion)}),
                                  pointFont(11), "textDim", this));

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  auto* read = new QPushButton(talvenLocalized("terms_btn_read"), this);
  read->setObjectName("terms_btn_read");
  // With autoDefault off, a focused read or quit button does not become the dialog's default, so
  // Enter stays with accept_.
  read->setAutoDefault(false);
  auto* quit = new QPushButton(talvenLocalized("terms_btn_quit"), this);
  quit->setObjectName("terms_btn_quit");
  quit->setAutoDefault(false);
  accept_ = new QPushButton(talvenLocalized("terms_btn_accept"), this);
  accept_->setObjectName("terms_btn_accept");
  accept_->setFont(pointFont(13, QFont::DemiBold));
  accept_->setDefault(true);
  buttons->addWidget(read, 0, Qt::AlignVCenter);
  buttons->addWidget(quit, 0, Qt::AlignVCenter);
  buttons->addStretch(1);
  buttons->addWidget(accept_, 0, Qt::AlignVCenter);
  column->addLayout(buttons);

  connect(read, &QPushButton::clicked, this, &TALVENTermsGate::readRequested);
  connect(quit, &QPushButton::clicked, this, &TALVENTermsGate::quitRequested);
  connect(accept_, &QPushButton::clicked, this, &TALVENTermsGate::accepted);
  connect(&themeMgr_, &ThemeManager::themeChanged, this, &TALVENTermsGate::applyTheme);
  // Must come last: it finds the labels and buttons as children and dereferences accept_.
  applyTheme();
}

void TALVENTermsGate::applyTheme() {
  const TLVTheme& theme = themeMgr_.theme();
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, themeColor(theme, "base"));
  setPalette(palette);
  for (QLabel* label : findChildren<QLabel*>())
    label->setStyleSheet("color: " + colorCss(themeColor(theme, label->property("themeRole").toString())));
  for (QPushButton* button : findChildren<QPushButton*>())
    if (button != accept_)
      button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                                           " border-radius: 5px; padding: 4px 12px; }")
                                .arg(colorCss(themeColor(theme, "surface2")), colorCss(themeColor(theme, "textPrimary")),
                                     colorCss(themeColor(theme, "line"))));
  const QColor accent = themeColor(theme, "accent");
  // %1 fills both background and border; the text colour is derived from the accent instead of
  // being read from a role.
  accept_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %1;"
                                        " border-radius: 5px; padding: 4px 14px; }")
                             .arg(colorCss(accent), colorCss(contrastTextColor(accent))));
}

// Any stored text other than the exact current version shows the gate, an empty or a newer one
// included.
void TALVENTermsGate::presentIfNeeded(TALVENPrefs& prefs, const std::function<void()>& quit) {
  if (prefs.termsAccepted() == QLatin1String(currentVersion)) return;
  TermsDialog window(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  window.setObjectName("terms");
  window.setWindowTitle(talvenLocalized("terms_win_title"));
  window.setModal(true);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  // Ties the window to its content's size hint, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  auto* gate = new TALVENTermsGate(ThemeManager::shared(), &window);
  layout->addWidget(gate);
  QObject::connect(gate, &TALVENTermsGate::readRequested, &window, [] { openTermsPage(); });
  QObject::connect(gate, &TALVENTermsGate::quitRequested, &window, [quit] {
    if (quit) quit();
  });
  // Capturing by reference works because exec() below keeps this stack frame alive while the
  // signals arrive.
  QObject::connect(gate, &TALVENTermsGate::accepted, &window, [&] {
    // Saved at once unless the settings are loading; then the next save writes it.
    prefs.setTermsAccepted(QString::fromLatin1(currentVersion));
    window.accept();
  });
  // The size has to be settled before centring. On an available area of 1920 by 1040 at the
  // origin, a 480 by 600 window moves to (959 - 239, 519 - 299) = (720, 220).
  window.adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    window.move(screen->availableGeometry().center() - window.rect().center());
  window.raise();
  window.activateWindow();
  window.exec();
}
