/*
 * Builds and paints the pane's small widgets from the engine's plain structs. A stem chip copies
 * what it needs when it is made and paints itself from that copy, so a changed stem needs a new
 * chip. A version row is built empty and filled by showVersion, which can run again and again on
 * the same row while its signals carry the user's edits outward. A result row is assembled once by
 * a free function and has no update path. Fixed column widths keep the cells of successive rows
 * under each other.
 */
#include "tools/delivery/delivery_pack_rows.h"

#include "analysis/tool_table_cell.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "core/number_text.h"
#include "export/transform_styles.h"
#include "tools/common/qt_text.h"
#include "tools/common/severity.h"
#include "tools/common/tool_pane_parts.h"
#include "tools/common/tool_symbols.h"
#include "tools/delivery/delivery_pack_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr int kChipPadX = 8;
constexpr int kChipPadY = 5;
constexpr int kChipSymbol = 12;
constexpr int kChipGap = 6;
constexpr qreal kChipRadius = 5;
constexpr qreal kVocalFillOpacity = 0.16;
constexpr qreal kVocalOutlineOpacity = 0.5;
// The tick, name, suffix and range widths (26, 160, 90, 110) are repeated as the column widths
// that buildVersions passes to toolResultTable. Change both places together, or the headings no
// longer stand over their cells.
constexpr int kTickWidth = 26;
constexpr int kTickSymbol = 13;
constexpr int kVersionNameWidth = 160;
constexpr int kSuffixWidth = 90;
constexpr int kRangeWidth = 110;
constexpr int kResultFileWidth = 250;
constexpr int kResultSecondsWidth = 70;
constexpr int kResultPeakWidth = 80;

// sizeHint measures with the same two fonts that paintEvent draws with. A font changed in only one
// of them would cut the text or leave a gap.
QFont chipNameFont() { return pointFont(10, QFont::Medium); }
QFont chipLineFont() { return monospacedFont(8); }

// Inside a list a label draws in the list's text role; it is told to take its window text.
void paintCellText(QLabel& label, const QColor& colour) {
  label.setForegroundRole(QPalette::WindowText);
  setTextColour(&label, colour);
}

// A one-line text cut at its end (with an ellipsis) to the width it is given.
class EndElidedLabel : public QLabel {
 public:
  explicit EndElidedLabel(QWidget* parent) : QLabel(parent) {
    // The Ignored policy keeps a long text from claiming its full width in the row: the label
    // takes what the layout leaves over and cuts the text to that.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(1);
  }
  void setFullText(const QString& text) {
    // The label's own text may already be cut, so the whole text is kept apart. Each new cut
    // starts from it, and a widened label gets its words back.
    full_ = text;
    setToolTip(text);
    elide();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    // The cut depends on the width, so it is made again after every resize.
    elide();
  }

 private:
  // Until the label is shown (and laid out) it has no width of its own to cut to.
  void elide() {
    setText(isVisible() ? fontMetrics().elidedText(full_, Qt::ElideRight, std::max(1, contentsRect().width())) : full_);
  }

  QString full_;
};

}  // namespace

// The texts and flags are taken once. A later change of language, role or error reaches the screen
// only through a new chip, while colours are looked up at each paint.
DeliveryStemChip::DeliveryStemChip(const TLVDeliveryPackStem& stem, QWidget* parent)
    : QAbstractButton(parent), id_(stem.id), vocal_(stem.isVocal), failed_(!stem.err.empty()) {
  setObjectName(QStringLiteral("stemChip"));
  setText(qs(stem.name));
  // The first case that holds wins: error, vocal, role, dash. A vocal stem with the role "lead"
  // shows the vocal text, and the same stem with an error shows the error.
  second_ = failed_       ? qs(stem.err)
            : vocal_      ? talvenLocalized(QStringLiteral("dp_is_vocal"))
            : !stem.role.empty() ? qs(stem.role)
                                 : QStringLiteral("—");
  setToolTip(talvenLocalized(QStringLiteral("dp_toggle_vocal")));
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString DeliveryStemChip::symbol() const { return vocal_ ? QStringLiteral("mic.fill") : QStringLiteral("waveform"); }

QSize DeliveryStemChip::sizeHint() const {
  // The wider of the two lines sets the width: a name of 50 px over a second line of 30 px gives 8
  // * 2 + 12 + 6 + 50 = 84 px. The height depends on the fonts alone, which lets buildStems size
  // the chip strip from an empty stem.
  const QFontMetrics name(chipNameFont()), line(chipLineFont());
  const int textWidth = std::max(name.horizontalAdvance(text()), line.horizontalAdvance(second_));
  return {kChipPadX * 2 + kChipSymbol + kChipGap + textWidth, kChipPadY * 2 + name.height() + line.height()};
}

void DeliveryStemChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor accent = themeColor(QStringLiteral("accent"));
  const QColor ink = vocal_ ? accent : themeColor(QStringLiteral("textPrimary"));
  // A 1 px pen is centred on its path. Moving the plate in by half a pixel puts the outline on
  // whole pixels and inside the widget, where it would otherwise be blurred and half cut off.
  const QRectF plate = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(vocal_ ? withOpacity(accent, kVocalOutlineOpacity) : themeColor(QStringLiteral("line")), 1));
  painter.setBrush(vocal_ ? withOpacity(accent, kVocalFillOpacity) : themeColor(QStringLiteral("surface")));
  painter.drawRoundedRect(plate, kChipRadius, kChipRadius);

  const QFontMetrics nameMetrics(chipNameFont()), lineMetrics(chipLineFont());
  // Centres the two lines as one block. At the hinted height this equals kChipPadY.
  const int top = (height() - nameMetrics.height() - lineMetrics.height()) / 2;
  const QPixmap mark = toolSymbol(symbol(), kChipSymbol, ink, devicePixelRatioF());
  painter.drawPixmap(kChipPadX, (height() - kChipSymbol) / 2, mark);
  // Text starts at 8 + 12 + 6 = 26 px. With the right padding taken off, the space left at the
  // hinted width is exactly the measured text width.
  const int x = kChipPadX + kChipSymbol + kChipGap;
  painter.setFont(chipNameFont());
  painter.setPen(ink);
  painter.drawText(QRect(x, top, width() - x - kChipPadX, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   text());
  painter.setFont(chipLineFont());
  // The error colour touches only the second line. A failed vocal stem keeps its accent plate and
  // microphone symbol.
  painter.setPen(failed_ ? severityColor(QStringLiteral("fail")) : themeColor(QStringLiteral("textDim")));
  painter.drawText(QRect(x, top + nameMetrics.height(), width() - x - kChipPadX, lineMetrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, second_);
}

DeliveryTick::DeliveryTick(QWidget* parent) : QAbstractButton(parent) {
  // Being checkable, the button flips its own state before it emits clicked, so the row's ticked
  // signal carries the new state.
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString DeliveryTick::symbol() const {
  return isChecked() ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square");
}

QSize DeliveryTick::sizeHint() const { return {kTickSymbol + 4, kTickSymbol + 4}; }

void DeliveryTick::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor ink = themeColor(isChecked() ? QStringLiteral("accent") : QStringLiteral("textDim"));
  painter.drawPixmap((width() - kTickSymbol) / 2, (height() - kTickSymbol) / 2,
                     toolSymbol(symbol(), kTickSymbol, ink, devicePixelRatioF()));
}

DeliveryVersionRow::DeliveryVersionRow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("versionRow"));
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(4, 2, 4, 2);
  line->setSpacing(0);
  // The tick has a fixed size of 17 px, so a box of the column's width holds the space and keeps
  // the name at its place.
  auto* tickBox = new QWidget(this);
  tickBox->setFixedWidth(kTickWidth);
  auto* tickLine = new QHBoxLayout(tickBox);
  tickLine->setContentsMargins(0, 0, 0, 0);
  tick_ = new DeliveryTick(tickBox);
  tick_->setObjectName(QStringLiteral("enabled"));
  tickLine->addWidget(tick_);
  line->addWidget(tickBox);
  name_ = new QLabel(this);
  name_->setObjectName(QStringLiteral("name"));
  name_->setFixedWidth(kVersionNameWidth);
  line->addWidget(name_);
  suffix_ = new QLineEdit(this);
  suffix_->setObjectName(QStringLiteral("suffix"));
  suffix_->setFont(monospacedFont(10));
  suffix_->setFrame(false);
  // The field is 82 px wide and the 8 px spacing after it completes the 90 px column, leaving a
  // gap before the range.
  suffix_->setFixedWidth(kSuffixWidth - 8);
  line->addWidget(suffix_);
  line->addSpacing(8);
  range_ = new QLabel(this);
  range_->setObjectName(QStringLiteral("range"));
  range_->setFont(monospacedFont(10));
  range_->setFixedWidth(kRangeWidth);
  line->addWidget(range_);
  content_ = new EndElidedLabel(this);
  content_->setObjectName(QStringLiteral("content"));
  content_->setFont(pointFont(10));
  line->addWidget(content_, 1);
  // clicked comes from the user's action and not from setChecked. showVersion can therefore set
  // the tick without sending the value back to the model. For the suffix field, textEdited serves
  // the same purpose, as setText does not emit it.
  connect(tick_, &QAbstractButton::clicked, this, &DeliveryVersionRow::ticked);
  // A plain field on the row: the theme's text on its surface.
  keepStyled(*suffix_, [this] {
    QPalette palette = suffix_->palette();
    palette.setColor(QPalette::Text, themeColor(QStringLiteral("textPrimary")));
    palette.setColor(QPalette::Base, themeColor(QStringLiteral("surface")));
    suffix_->setPalette(palette);
  });
  connect(suffix_, &QLineEdit::textEdited, this, &DeliveryVersionRow::suffixEdited);
}

// Safe to repeat on a live row: every cell is set from the version given, including the font and
// colour that a disabled version changes.
void DeliveryVersionRow::showVersion(const TLVDeliveryPackVersion& version, const std::vector<TLVDeliveryPackStem>& stems) {
  tick_->setChecked(version.enabled);
  name_->setText(qs(version.name));
  name_->setFont(pointFont(11, version.enabled ? QFont::Medium : QFont::Normal));
  paintCellText(*name_, themeColor(version.enabled ? QStringLiteral("textPrimary") : QStringLiteral("textDim")));
  // An edit changes the model, which can refresh this row while the user is still typing. Setting
  // the text then would move the cursor, so a focused field is left alone.
  if (!suffix_->hasFocus()) suffix_->setText(qs(version.suffix));
  range_->setText(deliveryRangeText(version));
  paintCellText(*range_, themeColor(QStringLiteral("textDim")));
  // The header declares content_ as a plain QLabel because EndElidedLabel is private to this file.
  // The cast holds as long as the constructor creates that class.
  static_cast<EndElidedLabel*>(content_)->setFullText(deliveryContentText(version, stems));
  paintCellText(*content_, themeColor(QStringLiteral("textDim")));
}

// The parent owns the row, and the row owns its cells. Text colours are read once here, so a
// change of theme needs the row built anew.
QWidget* deliveryResultRow(const TLVDeliveryPackResult& result, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("resultRow"));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(4, 2, 4, 2);
  line->setSpacing(0);
  const QFont font = monospacedFont(11);
  const QColor primary = themeColor(QStringLiteral("textPrimary"));
  const QString status = result.ok ? QStringLiteral("ok") : QStringLiteral("fail");

  auto* file = new QWidget(row);
  file->setFixedWidth(kResultFileWidth);
  auto* fileLine = new QHBoxLayout(file);
  fileLine->setContentsMargins(0, 0, 0, 0);
  fileLine->setSpacing(6);
  // The colour is passed as a function that holds its own copy of status, because the label can
  // outlive this call.
  auto* icon = new ToolSymbolLabel(severityIcon(status), 9, [status] { return severityColor(status); }, file);
  icon->setObjectName(QStringLiteral("status"));
  fileLine->addWidget(icon);
  auto* name = new MiddleElidedLabel(file);
  name->setObjectName(QStringLiteral("file"));
  name->setFont(font);
  name->setFullText(qs(result.file));
  paintCellText(*name, primary);
  fileLine->addWidget(name, 1);
  line->addWidget(file);

  // Makes one right-aligned figure cell. It captures by reference and must not be kept beyond this
  // function. The cast is unchecked and relies on toolTableCell making a QLabel.
  const auto cell = [&](const QString& text, int width, const char* objectName) {
    auto* label = static_cast<QLabel*>(toolTableCell(text, width, Qt::AlignRight | Qt::AlignVCenter, row));
    label->setObjectName(QLatin1String(objectName));
    label->setFont(font);
    paintCellText(*label, primary);
    line->addWidget(label);
  };
  cell(qs(formatC("%.1f s", result.seconds)), kResultSecondsWidth, "seconds");
  cell(qs(formatC("%.2f dB", double(result.peakDB))), kResultPeakWidth, "peak");
  line->addSpacing(12);

  auto* note = new QWidget(row);
  auto* noteLine = new QHBoxLayout(note);
  noteLine->setContentsMargins(0, 0, 0, 0);
  noteLine->setSpacing(4);
  auto* noteText = new QLabel(note);
  noteText->setObjectName(QStringLiteral("note"));
  noteText->setFont(font);
  // A gain of -0.50 shows the triangle and the dp_protected text with "-0.50". A gain of 0 or
  // -0.005 is not below the limit, so the note is the result's error text.
  if (result.gainApplied < kDeliveryProtectedBelowDB) {
    const QColor warn = severityColor(QStringLiteral("warn"));
    auto* triangle = new ToolSymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 10,
                                         [] { return severityColor(QStringLiteral("warn")); }, note);
    triangle->setObjectName(QStringLiteral("protected"));
    noteLine->addWidget(triangle);
    noteText->setText(talvenLocalizedFormat(QStringLiteral("dp_protected"),
                                            {qs(formatC("%.2f", double(result.gainApplied)))}));
    paintCellText(*noteText, warn);
  } else {
    noteText->setText(qs(result.err));
    paintCellText(*noteText, severityColor(QStringLiteral("fail")));
  }
  noteLine->addWidget(noteText, 1);
  line->addWidget(note, 1);
  return row;
}
