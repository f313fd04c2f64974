/*
 * Draws a strip of test controls over a shared model: eight pads, a key field with its fire
 * button, an amount slider, and the monitor and panic buttons. Input goes straight to the model,
 * and the model's changed signal leads back to a refresh that copies amount and key into the
 * controls and repaints the pads. The pads keep no lit or held state and ask the model at each
 * paint. Texts, icons and colours are set apart from the values, in a step that can be repeated.
 */
#include "react/react_monitor_bar.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "react/react_symbols.h"
#include "react/react_tab_model.h"
#include "react/react_tab_rules.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The slider holds whole numbers, so an amount from 0 to 1 is scaled by this: position 250 stands
// for 0.25.
constexpr int kMonitorAmountSteps = 1000;

QColor monitorWhite(qreal opacity) { return withOpacity(Qt::white, opacity); }

QToolButton* plainButton(QWidget* parent, const char* name) {
  auto* button = new QToolButton(parent);
  button->setAutoRaise(true);
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

QIcon symbolIcon(const char* symbol, int size, const QColor& colour, qreal ratio) {
  return QIcon(reactSymbol(QString::fromLatin1(symbol), size, colour, ratio));
}

}  // namespace

// The number counts from 1 and picks both the list entry, at number - 1, and the digit key, so it
// must stay a single digit within the list.
ReactTestPad::ReactTestPad(ReactTabModel& model, int number, QWidget* parent)
    : QAbstractButton(parent), model_(model), number_(number) {
  const TlvTestPad& pad = testPadList[static_cast<size_t>(number - 1)];
  key_ = std::string(pad.key);
  symbol_ = QString::fromLatin1(pad.symbol.data(), static_cast<qsizetype>(pad.symbol.size()));
  shortKey_ = QString::fromStdString(padShortKey(pad.key));
  setObjectName(QStringLiteral("pad%1").arg(number));
  // A click leaves the keyboard focus where it was, for instance in the key field.
  setFocusPolicy(Qt::NoFocus);
  connect(this, &QAbstractButton::clicked, this, [this] { model_.padAction(key_); });
  // A shortcut of its own acts at once (a button's own shortcut animates a click first).
  auto* digit = new QShortcut(QKeySequence(Qt::Key_0 + number), this);
  connect(digit, &QShortcut::activated, this, [this] { model_.padAction(key_); });
}

bool ReactTestPad::isLit() const { return model_.isPadLit(key_); }
bool ReactTestPad::isHeld() const { return model_.heldTrigger() == key_; }

// Measures the key in bold although it is drawn bold only while held, so a pad has room for the
// wider text without changing size. The terms run left to right: margin 9, symbol 11, gap 5, key
// and number, gap 5, margin 9. Texts of 30 together give 69.
QSize ReactTestPad::sizeHint() const {
  const qreal text = QFontMetricsF(pointFont(10, QFont::Bold)).horizontalAdvance(shortKey_) +
                     QFontMetricsF(monospacedFont(8)).horizontalAdvance(QString::number(number_));
  return {static_cast<int>(std::ceil(9 + 11 + 5 + text + 5 + 9)), 24};
}

void ReactTestPad::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool lit = isLit();
  const QColor accent = themeColor(QStringLiteral("accent"));
  QPainterPath shape;
  // The outline is stroked centred on its path; the inset of 1 keeps the outer half of the 2 wide
  // lit outline inside the widget.
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
  shape.addRoundedRect(box, 5, 5);
  p.fillPath(shape, lit ? accent : monitorWhite(0.06));
  p.strokePath(shape, QPen(lit ? accent : monitorWhite(0.12), lit ? 2 : 1));
  const QColor content = lit ? QColor(Qt::black) : monitorWhite(0.8);
  qreal x = 9;
  // Centres the symbol: at a height of 24 its top is at 6.5. The pixmap is made for the screen's
  // pixel ratio so that it stays sharp.
  p.drawPixmap(QPointF(x, (height() - 11) / 2.0), reactSymbol(symbol_, 11, content, devicePixelRatioF()));
  x += 11 + 5;
  const QFont keyFont = pointFont(10, isHeld() ? QFont::Bold : QFont::Normal);
  p.setFont(keyFont);
  p.setPen(content);
  // Measured in the font just chosen, so the number after the key moves along when the key turns
  // bold.
  const qreal keyWidth = QFontMetricsF(keyFont).horizontalAdvance(shortKey_);
  p.drawText(QRectF(x, 0, keyWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, shortKey_);
  x += keyWidth + 5;
  p.setFont(monospacedFont(8));
  p.setPen(monitorWhite(0.4));
  p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, QString::number(number_));
}

ReactMonitorBar::ReactMonitorBar(ReactTabModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(14, 9, 14, 9);
  stack->setSpacing(6);

  auto* test = new QHBoxLayout;
  test->setSpacing(8);
  symbol_ = new QLabel(this);
  title_ = new QLabel(this);
  title_->setFont(letterSpaced(pointFont(10, QFont::Bold), 1.5));
  appKey_ = new QLineEdit(this);
  appKey_->setObjectName(QStringLiteral("appKeyField"));
  appKey_->setFont(monospacedFont(10));
  appKey_->setFixedWidth(130);
  fire_ = plainButton(this, "fireAppKey");
  // Overrides the text beside icon style that plainButton sets, as this button has no text.
  fire_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  amountLabel_ = new QLabel(this);
  amountLabel_->setFont(pointFont(10));
  amount_ = new QSlider(Qt::Horizontal, this);
  amount_->setObjectName(QStringLiteral("testAmount"));
  amount_->setRange(0, kMonitorAmountSteps);
  amount_->setFixedWidth(100);
  amountValue_ = new QLabel(this);
  amountValue_->setFont(monospacedFont(10));
  // A fixed width keeps the neighbours still while the digits change.
  amountValue_->setFixedWidth(34);
  amountValue_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  monitor_ = plainButton(this, "openMonitor");
  monitor_->setFont(pointFont(10));
  panic_ = plainButton(this, "panic");
  panic_->setFont(pointFont(10));
  // Escape reaches the model directly, without a click on the button, while the bar's window is
  // active.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), panic_);
  connect(escape, &QShortcut::activated, this, [this] { model_.panic(); });
  test->addWidget(symbol_);
  test->addWidget(title_);
  test->addStretch(1);
  test->addWidget(appKey_);
  test->addWidget(fire_);
  test->addStretch(1);
  test->addWidget(amountLabel_);
  test->addWidget(amount_);
  test->addWidget(amountValue_);
  test->addWidget(monitor_);
  test->addWidget(panic_);
  stack->addLayout(test);

  auto* padRow = new QHBoxLayout;
  padRow->setSpacing(6);
  for (int n = 1; n <= 8; ++n) {
    pads_[static_cast<size_t>(n - 1)] = new ReactTestPad(model_, n, this);
    padRow->addWidget(pads_[static_cast<size_t>(n - 1)]);
  }
  padRow->addStretch(1);
  stack->addLayout(padRow);

  // Return in the field fires nothing: only the button does.
  connect(appKey_, &QLineEdit::textEdited, this, [this](const QString& text) { model_.setAppKey(text.toStdString()); });
  connect(fire_, &QToolButton::clicked, this, [this] { model_.fireAppKey(); });
  // This signal also comes from setValue in code, not only from a drag, which is why refresh
  // blocks it.
  connect(amount_, &QSlider::valueChanged, this,
          [this](int value) { model_.setTestAmount(static_cast<double>(value) / kMonitorAmountSteps); });
  connect(monitor_, &QToolButton::clicked, this, [this] { model_.openMonitor(); });
  connect(panic_, &QToolButton::clicked, this, [this] { model_.panic(); });
  connect(&model_, &ReactTabModel::changed, this, &ReactMonitorBar::refresh);
  keepStyled(*this, [this] { applyTexts(); });
  // The controls are filled once by hand, since the signal reports only later changes.
  refresh();
}

QString ReactMonitorBar::amountText() const { return amountValue_->text(); }

void ReactMonitorBar::refresh() {
  {
    // Without the blocker, setting the slider would write its rounded position back to the model:
    // 0.3337 would become 0.334.
    const QSignalBlocker quiet(amount_);
    // Rounds to the nearest step, where a plain cast would cut off: 0.9996 gives 1000, not 999.
    amount_->setValue(static_cast<int>(std::lround(model_.testAmount() * kMonitorAmountSteps)));
  }
  amountValue_->setText(QString::asprintf("%.2f", model_.testAmount()));
  const QString key = QString::fromStdString(model_.appKey());
  // Setting the text moves the cursor to the end and clears the undo history, so an equal text is
  // left alone; otherwise typing in the middle of the key would be disturbed.
  if (appKey_->text() != key) appKey_->setText(key);
  for (ReactTestPad* pad : pads_) pad->update();
}

// The icons are pixmaps with their colour drawn in, so a new theme colour shows only once they are
// made again here. Values are left to refresh.
void ReactMonitorBar::applyTexts() {
  const qreal ratio = devicePixelRatioF();
  const QColor accent = themeColor(QStringLiteral("accent")), accent2 = themeColor(QStringLiteral("accent2"));
  symbol_->setPixmap(reactSymbol(QStringLiteral("hand.tap.fill"), 11, accent, ratio));
  title_->setText(talvenLocalized(QStringLiteral("react_testpad")).toUpper());
  setTextColour(title_, monitorWhite(0.7));
  appKey_->setPlaceholderText(talvenLocalized(QStringLiteral("react_app_name")));
  fire_->setIcon(symbolIcon("paperplane.fill", 11, accent2, ratio));
  fire_->setToolTip(talvenLocalized(QStringLiteral("react_app_fire")));
  amountLabel_->setText(talvenLocalized(QStringLiteral("react_amount")));
  setTextColour(amountLabel_, monitorWhite(0.5));
  setTextColour(amountValue_, accent);
  monitor_->setIcon(symbolIcon("cube.transparent", 10, accent2, ratio));
  monitor_->setText(talvenLocalized(QStringLiteral("react_monitor")));
  monitor_->setToolTip(talvenLocalized(QStringLiteral("react_monitor_hint")));
  setTextColour(monitor_, accent2);
  panic_->setIcon(symbolIcon("xmark.octagon", 10, monitorWhite(0.55), ratio));
  panic_->setText(talvenLocalized(QStringLiteral("react_panic")));
  panic_->setToolTip(talvenLocalized(QStringLiteral("react_panic_hint")));
  setTextColour(panic_, monitorWhite(0.55));
  for (ReactTestPad* pad : pads_) pad->setToolTip(talvenLocalized(QStringLiteral("react_pad_hint")));
}
