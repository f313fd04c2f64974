/*
 * Builds the ZM-1 import window from the parts of the common import frame: header, file column,
 * settings column with the drawing, and footer. User actions go to the model, whose changed signal
 * leads back to refresh(), which updates the drawing, the frame and the file list. The rows are
 * built here because each shows the capsule direction that belongs to its list position.
 */
#include "arrays/zylia_import_view.h"

#include "app/view_styling.h"
#include "arrays/array_widgets.h"
#include "arrays/zylia.h"
#include "arrays/zylia_import_model.h"
#include "arrays/zylia_stage_view.h"
#include "core/localized_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace arrayui;

namespace {

constexpr int kFileColumnWidth = 340;

}  // namespace

// The base gets its reference while the unique_ptr still owns the model; release() comes after it,
// as bases are initialised before members. From then on model_ is a plain pointer that this class
// does not delete itself.
ZyliaImportView::ZyliaImportView(std::unique_ptr<ZyliaImportModel> model, QWidget* parent)
    : ArrayImportFrame(*model, QStringLiteral("zyl_"), QString(), parent), model_(model.release()) {
  setMinimumSize(860, 560);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(buildHeader("zyl_title", {}));
  // sub_ is dereferenced here and import_ further down, so these calls stay behind buildHeader()
  // and buildFooter().
  followLanguage(*sub_, [this] { sub_->setText(talvenLocalized(QStringLiteral("zyl_sub"))); });
  layout->addWidget(divider(QFrame::HLine));
  auto* main = new QHBoxLayout;
  main->setSpacing(0);
  QWidget* files = buildFileColumn({});
  files->setFixedWidth(kFileColumnWidth);
  main->addWidget(files);
  main->addWidget(divider(QFrame::VLine));
  main->addWidget(buildSettingsColumn(), 1);
  layout->addLayout(main, 1);
  layout->addWidget(divider(QFrame::HLine));
  layout->addWidget(buildFooter());
  followLanguage(*import_, [this] { import_->setText(talvenLocalized(QStringLiteral("zyl_import"))); });

  // Space hands over the selected file, so pressing it twice on the same selection starts and then
  // stops the preview.
  addKey(QKeySequence(Qt::Key_Space), [this] { model_->preview(model_->selection()); });
  connect(model_, &ZyliaImportModel::changed, this, &ZyliaImportView::refresh);
  // The signal reports later changes only, so the first state is shown by hand. It must come after
  // the columns are built, because refresh() uses stage_.
  refresh();
}

ZyliaImportView::~ZyliaImportView() = default;

// Hiding a widget does not destroy it, so the model's destructor alone would let the preview play
// on behind a closed window.
void ZyliaImportView::hideEvent(QHideEvent* event) {
  TALVENZylia::preview(std::nullopt);
  QWidget::hideEvent(event);
}

QWidget* ZyliaImportView::buildSettingsColumn() {
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 8, 0, 0);
  layout->setSpacing(12);
  stage_ = new ZyliaStageView;
  layout->addWidget(stage_, 1);
  layout->addWidget(buildTurnAndSize());
  return column;
}

QWidget* ZyliaImportView::fileRow(qsizetype position, const QString& file) {
  auto* row = new QWidget;
  const std::vector<TALVENCapsule>& table = TALVENZylia::capsules();
  QHBoxLayout* layout =
      startRow(*row, position, file, table[size_t(std::min<qsizetype>(position, TALVENZylia::capsuleCount - 1))]);
  addNotMonoMark(*layout, file);
  auto* play = new QToolButton;
  play->setObjectName(QStringLiteral("play"));
  play->setText(QStringLiteral("▶"));
  play->setAutoRaise(true);
  // The file is captured by value, because the reference parameter need not live until the click.
  connect(play, &QToolButton::clicked, this, [this, file] { model_->preview(file); });
  layout->addWidget(play);
  return row;
}

void ZyliaImportView::refresh() {
  stage_->setTurn(model_->yaw(), model_->pitch(), model_->roll());
  refreshFrame();
  fillList([this](qsizetype position, const QString& file) { return fileRow(position, file); });
}
