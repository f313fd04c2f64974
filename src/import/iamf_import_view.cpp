/*
 * Builds the widgets once in the constructor and afterwards only updates them from the model.
 * Clicks and picker changes go to the model, whose changed() signal leads back to apply(), the one
 * place that sets texts, visibility and enabled states. The theme callback runs apply() too, so
 * colours and state are refreshed together.
 */
#include "import/iamf_import_view.h"

#include "app/hub_card.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "app/theme_manager.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QVBoxLayout>

// The view owns the model. As a member it is destroyed before the QWidget base deletes the child
// widgets, and Qt ends its signal connections at that moment.
IAMFImportView::IAMFImportView(std::unique_ptr<IAMFImportModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  setObjectName(QStringLiteral("iamfImport"));
  setMinimumSize(480, 300);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(18, 18, 18, 18);
  column->setSpacing(14);
  column->addWidget(hubHeader(QStringLiteral("imp_iamf"), QStringLiteral("imp_iamf_sub"), QStringLiteral("accent2"),
                              14, this));
  column->addWidget(importDivider(this));

  auto* pickRow = new QHBoxLayout;
  pickRow->setSpacing(10);
  pick_ = new QPushButton(this);
  pick_->setObjectName(QStringLiteral("pick"));
  // Stops a dialog from making this the default button when it has the focus, so that Return stays
  // with the import button.
  pick_->setAutoDefault(false);
  localizeText(*pick_, QStringLiteral("imp_iamf_pick"));
  connect(pick_, &QPushButton::clicked, model_.get(), &IAMFImportModel::pickFile);
  fileName_ = new QLabel(this);
  fileName_->setObjectName(QStringLiteral("fileName"));
  fileName_->setFont(monospacedFont(11));
  noFile_ = new QLabel(this);
  noFile_->setObjectName(QStringLiteral("noFile"));
  noFile_->setFont(pointFont(11));
  localizeText(*noFile_, QStringLiteral("imp_iamf_none"));
  pickRow->addWidget(pick_);
  pickRow->addWidget(fileName_);
  pickRow->addWidget(noFile_);
  pickRow->addStretch(1);
  column->addLayout(pickRow);

  // A container of its own, so that apply() can hide the picker and its note in one call.
  render_ = new QWidget(this);
  render_->setObjectName(QStringLiteral("render"));
  auto* renderColumn = new QVBoxLayout(render_);
  renderColumn->setContentsMargins(0, 0, 0, 0);
  renderColumn->setSpacing(6);
  QWidget* picker = labelledPicker(QStringLiteral("imp_iamf_render_to"), QStringLiteral("renderTo"), 300, render_);
  // labelledPicker() returns the whole row, so the combo box is looked up by name. Both names must
  // stay equal: a failed lookup gives null, which the lines below dereference.
  renderTo_ = picker->findChild<QComboBox*>(QStringLiteral("renderTo"));
  std::vector<TALVENPickerRow> rows;
  for (const std::string_view key : iamfRenderLayouts) rows.push_back(layoutPickerRow(std::string(key)));
  setPickerRows(*renderTo_, rows, model_->renderTo());
  // Sends the row's data, not its visible text, because the model compares and stores layout keys.
  connect(renderTo_, &QComboBox::currentIndexChanged, this,
          [this] { model_->setRenderTo(renderTo_->currentData().toString()); });
  renderColumn->addWidget(picker);
  renderColumn->addWidget(symbolNote(QStringLiteral("info.circle"), QStringLiteral("renderNote"), 10,
                                     [this] { return themeColor(QStringLiteral("textDim")); }, render_));
  localizeText(*render_->findChild<QLabel*>(QStringLiteral("renderNote")), QStringLiteral("imp_iamf_render_note"));
  column->addWidget(render_);

  // Adds its line and bar to the column at once, so this position puts them below the picker. The
  // stretch after it pushes the divider and buttons to the bottom.
  jobStatus_ = std::make_unique<TALVENImportJobStatus>(*this, *column);
  column->addStretch(1);
  column->addWidget(importDivider(this));

  const TALVENImportButtons buttons = importButtonRow(*this, QStringLiteral("imp_iamf_go"), *column);
  close_ = buttons.close;
  go_ = buttons.go;
  escape_ = buttons.escape;
  connect(go_, &QPushButton::clicked, model_.get(), &IAMFImportModel::startImport);

  connect(model_.get(), &BedImportModel::changed, this, &IAMFImportView::apply);
  connect(model_.get(), &BedImportModel::dismissRequested, this, [this] { window()->close(); });
  // Stays last because apply() uses the widget pointers set above.
  keepOnThemeBase(*this, [this] { apply(); });
}

void IAMFImportView::apply() {
  const bool busy = model_->busy();
  const bool chosen = !model_->fileName().isEmpty();
  // Locked during a job, as the layout picker is below, so the window keeps showing the choices
  // the running job was started with.
  pick_->setEnabled(!busy);
  fileName_->setText(model_->fileName());
  fileName_->setVisible(chosen);
  noFile_->setVisible(!chosen);
  setTextColour(noFile_, themeColor(QStringLiteral("textDim")));
  render_->setVisible(chosen);
  renderTo_->setEnabled(!busy);
  // A key without a row gives index -1. Without the blocker, selecting that would send an empty
  // key back to the model through the picker's own signal.
  if (const int index = renderTo_->findData(model_->renderTo()); index != renderTo_->currentIndex()) {
    const QSignalBlocker quiet(renderTo_);
    renderTo_->setCurrentIndex(index);
  }
  jobStatus_->show(model_->status(), busy, model_->prog());
  go_->setEnabled(model_->canImport());
  // Only the Escape shortcut is switched off during a job; the close button still works.
  escape_->setEnabled(!busy);
}
