/*
 * Builds one table row from a track as it stands at the call. Values flow into the widgets once
 * and are not updated later, so a changed status or size needs a new row. Edits and removal flow
 * back to the model by the track's id. Widths and alignments come from approvalColumns by
 * position, so the order in which the cells are added has to match that table.
 */
#include "approval/approval_track_row.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "approval/approval_model.h"
#include "approval/approval_rules.h"
#include "approval/approval_symbols.h"
#include "core/localized_text.h"
#include "export/transform_styles.h"
#include "tools/common/severity.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

namespace {

// A box of the column's width holding one widget, inset left and right; the
// widget fills it unless it is placed (a symbol in the middle).
QWidget* trackCell(QWidget* content, int width, QWidget* parent, Qt::Alignment placed = {}) {
  auto* cell = new QWidget(parent);
  auto* line = new QHBoxLayout(cell);
  line->setContentsMargins(kApprovalCellInset, 0, kApprovalCellInset, 0);
  line->setSpacing(0);
  line->addWidget(content, 1, placed);
  // Width 0 marks the free column, which stays unfixed so that it can stretch.
  if (width > 0) cell->setFixedWidth(width);
  return cell;
}

ApprovalSymbolLabel* statusSymbol(const TLVApprovalTrack& track, QWidget* parent) {
  ApprovalSymbolLabel* symbol = nullptr;
  // The error is asked first: a track that is marked uploaded but carries an error shows the
  // error.
  if (!track.err.isEmpty()) {
    symbol = new ApprovalSymbolLabel(QStringLiteral("xmark.octagon.fill"), 10,
                                     [] { return severityColor(QStringLiteral("fail")); }, parent);
    symbol->setToolTip(track.err);
  } else if (track.uploaded) {
    symbol = new ApprovalSymbolLabel(QStringLiteral("checkmark.circle.fill"), 10,
                                     [] { return severityColor(QStringLiteral("ok")); }, parent);
  } else {
    symbol = new ApprovalSymbolLabel(QStringLiteral("circle.dotted"), 10,
                                     [] { return themeColor(QStringLiteral("textDim")); }, parent);
  }
  symbol->setObjectName(QStringLiteral("status"));
  return symbol;
}

}  // namespace

QWidget* approvalTrackRow(const TLVApprovalTrack& track, ApprovalModel& model, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("trackRow"));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 2, 0, 2);
  line->setSpacing(0);

  auto* label = new QLineEdit(track.label, row);
  label->setObjectName(QStringLiteral("label"));
  label->setFont(pointFont(11));
  label->setFrame(false);
  localizePlaceholder(*label, QStringLiteral("ap_label_hint"));
  // The handlers outlive this call, so they hold a copy of the id and not the track reference. An
  // id also still names the same track after others were removed, which a row number would not.
  const QUuid id = track.id;
  // Becomes null when the model is destroyed, so a row that outlives it ignores edits and clicks.
  const QPointer<ApprovalModel> target(&model);
  // With the row as context the connection ends when the row is destroyed.
  QObject::connect(label, &QLineEdit::textEdited, row, [target, id](const QString& text) {
    if (target) target->setLabel(id, text);
  });
  line->addWidget(trackCell(label, approvalColumns[0].width, row));

  auto* file = new MiddleElidedLabel(row);
  file->setObjectName(QStringLiteral("file"));
  file->setFont(monospacedFont(10));
  file->setFullText(QFileInfo(track.url).fileName());
  // The stretch of 1 gives this cell the width the fixed columns leave over.
  line->addWidget(trackCell(file, approvalColumns[1].width, row), 1);

  auto* size = new QLabel(sizeText(track.bytes), row);
  size->setObjectName(QStringLiteral("size"));
  size->setFont(monospacedFont(10));
  // The label fills its cell, so the alignment is set on its text; the status symbol has a fixed
  // size and is placed by its cell instead.
  size->setAlignment(approvalColumns[2].alignment);
  line->addWidget(trackCell(size, approvalColumns[2].width, row));

  line->addWidget(trackCell(statusSymbol(track, row), approvalColumns[3].width, row, approvalColumns[3].alignment));

  auto* remove = new QToolButton(row);
  remove->setObjectName(QStringLiteral("remove"));
  remove->setAutoRaise(true);
  remove->setFixedSize(kApprovalRemoveWidth, kApprovalRemoveWidth);
  remove->setIconSize(QSize(11, 11));
  localizeToolTip(*remove, QStringLiteral("ap_remove"));
  QObject::connect(remove, &QToolButton::clicked, row, [target, id] {
    if (target) target->removeTrack(id);
  });
  line->addWidget(remove, 0, Qt::AlignCenter);

  // The captured pointers are the row's own descendants and live as long as the row that the
  // styling is tied to.
  keepStyled(*row, [row, label, file, size, remove] {
    const QColor dim = themeColor(QStringLiteral("textDim"));
    // A plain field on the list's plate: the list's colour behind the typed text.
    QPalette palette = label->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, themeColor(QStringLiteral("textPrimary")));
    palette.setColor(QPalette::PlaceholderText, dim);
    label->setPalette(palette);
    setTextColour(file, dim);
    setTextColour(size, dim);
    // The icon is a pixmap with its colour drawn in, so a theme change needs a new one; a palette
    // would not reach it.
    remove->setIcon(QIcon(approvalSymbol(QStringLiteral("minus.circle"), 11, dim, row->devicePixelRatioF())));
  });
  return row;
}
