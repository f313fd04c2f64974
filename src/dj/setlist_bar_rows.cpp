/*
 * Each row is a horizontal layout of a symbol and texts, with a fill painted behind them while it
 * is lit. The two row constructors hand their actions to the base class, build the labels,
 * register the dimmed ones and then give keepStyled a closure that sets the colours and the
 * symbol. Colours are thus set from that closure and from setLit, which meet in showDim and the
 * shared lit flag. Mouse and menu events end in the owner's callbacks; a click does not light a
 * row by itself.
 */
#include "dj/setlist_bar_rows.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "dj/dj_symbols.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace {

constexpr int kSymbolSize = 13;  // system font 10

QLabel* textLabel(QWidget* parent, const QString& text, const QFont& font, const char* name) {
  auto* label = new QLabel(text, parent);
  label->setFont(font);
  label->setObjectName(QLatin1String(name));
  // QLabel guesses the format by default, so a title such as "<b>Mix</b>" would lose its tags;
  // plain text shows it as typed.
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

QColor djBarWarningColor() { return QColor(255, 149, 0); }

DJBarRow::DJBarRow(DJBarRowActions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), icon_(new QLabel(this)) {
  icon_->setObjectName(QStringLiteral("dj_row_symbol"));
  // The fixed square keeps the texts of neighbouring rows aligned, whichever symbol is shown.
  icon_->setFixedSize(kSymbolSize, kSymbolSize);
}

void DJBarRow::setLit(bool lit) {
  if (lit_ == lit) return;
  lit_ = lit;
  // Both calls are needed: showDim recolours the labels, update repaints the fill.
  showDim();
  update();
}

// The list holds plain pointers, so a label must live as long as the row; the rows pass their own
// children.
void DJBarRow::addDim(QLabel* label) {
  dim_ << label;
  showDim();
}

void DJBarRow::showDim() {
  // "textDim" does not read on the lit row's lighter fill.
  const QColor colour = themeColor(lit_ ? QStringLiteral("textPrimary") : QStringLiteral("textDim"));
  for (QLabel* label : dim_) setTextColour(label, colour);
}

void DJBarRow::setSymbol(const QString& symbol, const QColor& colour) {
  symbol_ = symbol;
  symbolColor_ = colour;
  icon_->setPixmap(djSymbol(symbol, kSymbolSize, colour, devicePixelRatioF()));
}

// Qt paints child widgets after their parent, so the fill stays behind the symbol and texts.
void DJBarRow::paintEvent(QPaintEvent*) {
  if (!lit_) return;
  QPainter painter(this);
  painter.fillRect(rect(), withOpacity(Qt::white, 0.1));
}

void DJBarRow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && actions_.click) actions_.click();
  QWidget::mousePressEvent(event);
}

// The base handler is not called because QWidget's version forwards to mousePressEvent, which
// would run click a second time.
void DJBarRow::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && actions_.doubleClick) actions_.doubleClick();
}

void DJBarRow::contextMenuEvent(QContextMenuEvent* event) {
  if (actions_.menu) actions_.menu(event->globalPos());
}

DJSetlistRow::DJSetlistRow(const QString& name, qsizetype count, bool rootOnline, DJBarRowActions actions,
                           QWidget* parent)
    : DJBarRow(std::move(actions), parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 4, 8, 4);
  row->setSpacing(5);
  row->addWidget(icon());
  QLabel* nameLabel = textLabel(this, name, pointFont(11), "dj_setlist_name");
  // One line: a long name is cut at the count.
  nameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(nameLabel, 1);
  QLabel* countLabel = textLabel(this, QString::number(count), pointFont(9), "dj_setlist_count");
  row->addWidget(countLabel);
  addDim(countLabel);
  // The closure keeps rootOnline by value, so a row shows the state it was built with and a change
  // needs a new row.
  keepStyled(*this, [this, nameLabel, rootOnline] {
    setTextColour(nameLabel, themeColor(QStringLiteral("textPrimary")));
    showDim();
    if (rootOnline)
      setSymbol(QStringLiteral("music.note.list"), themeColor(QStringLiteral("textDim")));
    else
      setSymbol(QStringLiteral("externaldrive.badge.xmark"), djBarWarningColor());
  });
}

// Rounds to a whole number, so 127.6 gives "128"; zero and negative tempos give no text.
QString DJSetItemRow::tempoText(double bpm) { return bpm > 0 ? QString::asprintf("%.0f", bpm) : QString(); }

QString DJSetItemRow::energyText(qint64 energy) {
  // The cap is applied in 64 bits, before the cast, so a huge energy cannot wrap as an int: 3
  // gives three bullets, 9 gives five.
  return energy >= 1 ? QString(int(std::min<qint64>(energy, 5)), QChar(0x2022)) : QString();
}

DJSetItemRow::DJSetItemRow(const QString& title, const QString& ref, double bpm, qint64 energy, bool resolves,
                           DJBarRowActions actions, QWidget* parent)
    : DJBarRow(std::move(actions), parent), ref_(ref) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 4, 8, 4);
  row->setSpacing(6);
  row->addWidget(icon());
  QLabel* titleLabel = textLabel(this, title.isEmpty() ? ref : title, pointFont(11), "dj_item_title");
  titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(titleLabel, 1);
  // An empty text gets no label at all, so it takes up no layout spacing either.
  if (const QString tempo = tempoText(bpm); !tempo.isEmpty()) {
    QLabel* label = textLabel(this, tempo, monospacedFont(9), "dj_item_bpm");
    row->addWidget(label);
    addDim(label);
  }
  if (const QString bullets = energyText(energy); !bullets.isEmpty()) {
    QLabel* label = textLabel(this, bullets, pointFont(10), "dj_item_energy");
    row->addWidget(label);
    addDim(label);
  }
  keepStyled(*this, [this, titleLabel, resolves] {
    setTextColour(titleLabel, themeColor(QStringLiteral("textPrimary")));
    showDim();
    if (resolves)
      setSymbol(QStringLiteral("waveform"), themeColor(QStringLiteral("textDim")));
    else
      setSymbol(QStringLiteral("exclamationmark.triangle"), djBarWarningColor());
  });
}
