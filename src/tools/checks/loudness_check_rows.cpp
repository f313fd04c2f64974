/*
 * Shows one file of the loudness table as a row of cells that takes the keyboard focus. The
 * constructor builds the cells without values, and showRow() fills and colours them from a row and
 * a target, so it has to be called again when either changes. The row holds no measurements
 * itself, only its id and the callback through which it asks to be removed.
 */
#include "tools/checks/loudness_check_rows.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "export/transform_styles.h"
#include "tools/common/tool_pane_parts.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

namespace {

// Each row is a widget of its own with its own layout, so only the fixed widths make the columns
// line up from row to row.
QLabel* cell(const QString& name, int width, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setFont(monospacedFont(11));
  label->setFixedWidth(width);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

}  // namespace

LoudnessCheckRowView::LoudnessCheckRowView(const QUuid& id, std::function<void(const QUuid& id)> remove, QWidget* parent)
    : QWidget(parent), id_(id), remove_(std::move(remove)) {
  setObjectName(QStringLiteral("checkRow"));
  setFocusPolicy(Qt::StrongFocus);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 3, 0, 3);
  row->setSpacing(0);
  file_ = new MiddleElidedLabel(this);
  file_->setObjectName(QStringLiteral("file"));
  file_->setFont(monospacedFont(11));
  file_->setFixedWidth(loudnessCheckColumnWidths[0]);
  file_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  row->addWidget(file_);
  channels_ = cell(QStringLiteral("channels"), loudnessCheckColumnWidths[1], this);
  row->addWidget(channels_);
  length_ = cell(QStringLiteral("length"), loudnessCheckColumnWidths[2], this);
  row->addWidget(length_);
  lufs_ = cell(QStringLiteral("lufs"), loudnessCheckColumnWidths[3], this);
  row->addWidget(lufs_);
  truePeak_ = cell(QStringLiteral("truePeak"), loudnessCheckColumnWidths[4], this);
  row->addWidget(truePeak_);
  // With no spacing between cells, the widths add up to 260 + 44 + 64 + 74 + 74 = 516, so the
  // verdict starts at 526.
  row->addSpacing(loudnessCheckVerdictGap);
  auto* verdict = new QHBoxLayout;
  verdict->setSpacing(4);
  mark_ = new ToolSymbolLabel(QStringLiteral("clock"), 10, toolRole(QStringLiteral("textDim")), this);
  mark_->setObjectName(QStringLiteral("verdictSymbol"));
  verdict->addWidget(mark_);
  verdict_ = new QLabel(this);
  verdict_->setObjectName(QStringLiteral("verdict"));
  verdict_->setFont(monospacedFont(10));
  verdict->addWidget(verdict_, 1);
  row->addLayout(verdict, 1);
}

// Sets every text, colour and tooltip on each call, so nothing is left over from an earlier state
// of the row.
void LoudnessCheckRowView::showRow(const TALVENCheckRow& row, const TALVENLoudnessTarget& target) {
  const QColor primary = themeColor(QStringLiteral("textPrimary"));
  const QColor dim = themeColor(QStringLiteral("textDim"));
  // A row still to be measured is dim whatever its numbers say. This also covers values kept from
  // an earlier measurement while the file waits for a new one.
  const auto judged = [&](bool pass) { return !row.done ? dim : themeColor(pass ? QStringLiteral("ok") : QStringLiteral("warn")); };
  file_->setFullText(QFileInfo(QString::fromStdString(row.url)).fileName());
  setTextColour(file_, primary);
  // A count equal to the limit is still accepted; only more than that gives the warning colour and
  // the tooltip.
  const bool tooMany = row.channels > loudnessCheckChannelLimit;
  channels_->setText(loudnessChannelsCell(row));
  channels_->setToolTip(tooMany ? talvenLocalized(QStringLiteral("lc_toomany")) : QString());
  setTextColour(channels_, tooMany ? themeColor(QStringLiteral("warn")) : primary);
  length_->setText(loudnessLengthCell(row));
  setTextColour(length_, primary);
  lufs_->setText(loudnessLufsCell(row));
  setTextColour(lufs_, judged(loudnessPasses(row, target)));
  truePeak_->setText(loudnessTruePeakCell(row));
  setTextColour(truePeak_, judged(truePeakPasses(row, target)));
  // The symbol and the text take their colour from the same role, so they cannot disagree.
  const LoudnessVerdictMark mark = loudnessVerdictMark(row, target);
  mark_->setSymbol(mark.symbol, toolRole(mark.role));
  verdict_->setText(mark.text);
  setTextColour(verdict_, themeColor(mark.role));
}

void LoudnessCheckRowView::paintEvent(QPaintEvent*) {
  // Without the focus nothing is painted and the background behind the row shows through.
  if (hasFocus()) QPainter(this).fillRect(rect(), themeColor(QStringLiteral("surface")));
}

void LoudnessCheckRowView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
    event->accept();
    // The callback may lead to this row being removed, so the event is accepted beforehand and no
    // member is used afterwards.
    remove_(id_);
    return;
  }
  // Other keys go to the base class, which leaves them unaccepted so that a parent widget can
  // handle them.
  QWidget::keyPressEvent(event);
}

// The background depends on the focus, so gaining it asks for a repaint, as losing it does below.
void LoudnessCheckRowView::focusInEvent(QFocusEvent* event) {
  update();
  QWidget::focusInEvent(event);
}

void LoudnessCheckRowView::focusOutEvent(QFocusEvent* event) {
  update();
  QWidget::focusOutEvent(event);
}
