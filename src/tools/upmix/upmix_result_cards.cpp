/*
 * Builds the widgets once with fixed captions and keeps pointers to the parts that vary, which
 * showResult() later overwrites in place. The threshold tones, the texts and the fill fraction
 * come from the upmix pane rules; this code maps them to icons, colours and bars. Rows and cells
 * are matched by index alone, so the order used in a constructor has to equal the order in which
 * the rules return their entries. Values are written only by showResult(), so the value labels
 * stay empty until the first result arrives.
 */
#include "tools/upmix/upmix_result_cards.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "core/speaker_layout.h"
#include "tools/common/severity.h"
#include "tools/upmix/upmix_pane_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// A label with the key's text, upper-cased and letter-spaced when it is a caption.
QLabel* keyLabel(const QString& key, QFont font, bool caption, QWidget* parent) {
  // The key doubles as the object name, so a label can be found by it whatever language it shows.
  auto* label = new QLabel(parent);
  label->setObjectName(key);
  label->setFont(font);
  followLanguage(*label, [label, key, caption] {
    const QString text = talvenLocalized(key);
    // Upper-casing comes after the translation, so it applies to the words shown and the key
    // itself stays intact.
    label->setText(caption ? text.toUpper() : text);
  });
  return label;
}

void paintDim(QLabel& label, double opacity = 1.0) {
  // The colour is looked up inside the callback, so each run takes the theme's current one. The
  // capture refers to the label itself, not to the caller's pointer variable, and stays valid for
  // as long as the label lives.
  keepStyled(label, [&label, opacity] { setTextColour(&label, withOpacity(themeColor(QStringLiteral("textDim")), opacity)); });
}

// The colour of a value in its tone: the text colour while all is well.
QColor toneText(const QString& tone) {
  return tone == QLatin1String("ok") ? themeColor(QStringLiteral("textPrimary")) : severityColor(tone);
}

}  // namespace

UpmixShareBar::UpmixShareBar(const QString& role, QWidget* parent) : QWidget(parent), role_(role) {
  setFixedHeight(10);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void UpmixShareBar::setShare(float share) {
  // The share is kept as given and limited only when painting, so share() can return a value
  // outside 0 to 100.
  share_ = share;
  update();
}

void UpmixShareBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const QRectF track(rect());
  p.setBrush(themeColor(QStringLiteral("base")));
  p.drawRoundedRect(track, 3, 3);
  // The fill is drawn over the full track. A share of 25 on a track 200 wide covers the left 50; a
  // fill of 0 leaves just the track, without a sliver from the rounded corners.
  const double fill = upmixShareFill(share_);
  if (fill <= 0) return;
  p.setBrush(themeColor(role_));
  p.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * fill, track.height()), 3, 3);
}

UpmixSharesCard::UpmixSharesCard(QWidget* parent)
    : ToolCard(toolRole(QStringLiteral("surface")), toolRole(QStringLiteral("line")), parent) {
  setObjectName(QStringLiteral("sharesCard"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(7);
  auto* header = new QHBoxLayout;
  QLabel* title = keyLabel(QStringLiteral("up_shares"), letterSpaced(monospacedFont(10, QFont::DemiBold), 1), true, this);
  paintDim(*title);
  header->addWidget(title);
  header->addStretch(1);
  channels_ = new QLabel(this);
  channels_->setObjectName(QStringLiteral("up_channels"));
  channels_->setFont(monospacedFont(10));
  paintDim(*channels_);
  header->addWidget(channels_);
  column->addLayout(header);

  // A default result serves only to obtain the label keys, bar roles and number of rows; its
  // shares and tones are not shown.
  const auto rows = upmixShareRows(TLVUpmixResult{});
  for (size_t i = 0; i < rows.size(); ++i) {
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    auto* name = new QWidget(this);
    // The fixed name width here and the fixed percentage width below leave each bar the same
    // space, so the bars line up across rows whatever the length of the translated names.
    name->setFixedWidth(130);
    auto* nameRow = new QHBoxLayout(name);
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->setSpacing(4);
    auto* symbol = new ToolSymbolLabel(severityIcon(QStringLiteral("ok")), 8, toolRole(QStringLiteral("textDim")), name);
    nameRow->addWidget(symbol);
    QLabel* label = keyLabel(QString::fromLatin1(rows[i].labelKey), pointFont(11), false, name);
    keepStyled(*label, [label] { setTextColour(label, themeColor(QStringLiteral("textPrimary"))); });
    nameRow->addWidget(label);
    nameRow->addStretch(1);
    line->addWidget(name);
    auto* bar = new UpmixShareBar(QString::fromLatin1(rows[i].barRole), this);
    // Bar and percentage share the row's key under different prefixes, for example
    // "bar_up_s_front" and "pct_up_s_front", which keeps the object names distinct from the
    // label's own.
    bar->setObjectName(QStringLiteral("bar_") + QString::fromLatin1(rows[i].labelKey));
    line->addWidget(bar, 1);
    auto* value = new QLabel(this);
    value->setObjectName(QStringLiteral("pct_") + QString::fromLatin1(rows[i].labelKey));
    value->setFont(monospacedFont(11));
    value->setFixedWidth(46);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(value);
    column->addLayout(line);
    // The pointers do not own anything: Qt's parent chain deletes the widgets together with the
    // card.
    rows_[i] = {symbol, bar, value};
  }
  QLabel* hint = keyLabel(QStringLiteral("up_shares_hint"), pointFont(10), false, this);
  hint->setWordWrap(true);
  paintDim(*hint, 0.7);
  column->addWidget(hint);
}

void UpmixSharesCard::showResult(const TLVUpmixResult& result) {
  channels_->setText(talvenLocalizedFormat(QStringLiteral("up_channels"),
                                           {result.channels, QString::fromStdString(layoutDisplayName(result.layout))}));
  // The rules run again on the real result; entry i belongs to the widgets the constructor stored
  // at i.
  const auto rows = upmixShareRows(result);
  for (size_t i = 0; i < rows.size(); ++i) {
    const QString tone = QString::fromLatin1(rows[i].tone);
    const bool ok = tone == QLatin1String("ok");
    // A row without a warning keeps its symbol dim so that warnings stand out. The callback copies
    // the tone because the string is local to this pass of the loop.
    rows_[i].symbol->setSymbol(severityIcon(tone), ok ? toolRole(QStringLiteral("textDim")) : ToolColour([tone] { return severityColor(tone); }));
    rows_[i].bar->setShare(rows[i].share);
    rows_[i].value->setText(QString::fromStdString(upmixShareText(rows[i].share)));
    // The tone is also stored as a property, so it can be read from the label without comparing
    // colours.
    rows_[i].value->setProperty("tone", tone);
    setTextColour(rows_[i].value, toneText(tone));
  }
}

UpmixMeterRow::UpmixMeterRow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("meterRow"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  // The first four keys follow the order of upmixMeterCells(), and the verdict comes last. Its
  // place matters: the loop below and showResult() both treat the last cell as the verdict.
  const QString keys[] = {QStringLiteral("up_m_in"), QStringLiteral("up_m_out"), QStringLiteral("up_m_trim"),
                          QStringLiteral("up_m_fold"), QStringLiteral("up_m_verdict")};
  for (size_t i = 0; i < cells_.size(); ++i) {
    auto* cell = new ToolCard(toolRole(QStringLiteral("surface")), {}, this);
    cell->setObjectName(QStringLiteral("cell_") + keys[i]);
    auto* stack = new QVBoxLayout(cell);
    stack->setContentsMargins(10, 7, 10, 7);
    stack->setSpacing(2);
    QLabel* label = keyLabel(keys[i], letterSpaced(monospacedFont(8, QFont::DemiBold), 1), true, cell);
    paintDim(*label);
    stack->addWidget(label);
    auto* line = new QHBoxLayout;
    line->setSpacing(4);
    const bool verdict = i == cells_.size() - 1;
    auto* symbol = new ToolSymbolLabel(severityIcon(QStringLiteral("ok")), verdict ? 10 : 9,
                                       toolRole(QStringLiteral("textPrimary")), cell);
    line->addWidget(symbol);
    auto* value = new QLabel(cell);
    value->setObjectName(QStringLiteral("value_") + keys[i]);
    // The verdict is words rather than a number, so it gets the proportional font while the
    // measured values stay monospaced.
    value->setFont(verdict ? pointFont(11, QFont::DemiBold) : monospacedFont(12, QFont::Medium));
    line->addWidget(value);
    line->addStretch(1);
    stack->addLayout(line);
    row->addWidget(cell, 1);
    cells_[i] = {symbol, value};
  }
}

void UpmixMeterRow::showResult(const TLVUpmixResult& result) {
  const auto cells = upmixMeterCells(result);
  // The rules return four cells and the row holds five, so this loop leaves the last one, the
  // verdict, to the code after it.
  for (size_t i = 0; i < cells.size(); ++i) {
    const QString tone = QString::fromLatin1(cells[i].tone);
    cells_[i].symbol->setSymbol(severityIcon(tone), [tone] { return toneText(tone); });
    cells_[i].value->setText(QString::fromStdString(cells[i].value));
    cells_[i].value->setProperty("tone", tone);
    setTextColour(cells_[i].value, toneText(tone));
  }
  // The verdict takes its tone's colour even when all is well.
  const QString tone = QString::fromStdString(result.verdict());
  // Icon and colour come from result.verdict(), the words from upmixVerdictKey(). A change to the
  // verdict's thresholds has to consider both, or the words and the colour could disagree.
  Cell& verdict = cells_.back();
  verdict.symbol->setSymbol(severityIcon(tone), [tone] { return severityColor(tone); });
  verdict.value->setText(talvenLocalized(QString::fromLatin1(upmixVerdictKey(result))));
  verdict.value->setProperty("tone", tone);
  setTextColour(verdict.value, severityColor(tone));
}
