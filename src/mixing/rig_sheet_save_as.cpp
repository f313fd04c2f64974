/*
 * Turns a typed name into the name a rig is saved under and saves the rig with it. A change of the
 * field's text runs updateButton, which asks canSaveRigAs; a click runs saveAs, which hands the
 * text to saveRigAs. The check and the save both go through rigNameToSave, so they judge the same
 * name.
 */
#include "mixing/rig_sheet_save_as.h"

#include "app/lang.h"
#include "app/view_styling.h"
#include "engine/rig_files.h"
#include "engine/speaker_rig.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr int kFieldMaxWidth = 220;

bool isSpaceOrTab(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }
}  // namespace

// " front/left " becomes "front_left": trimming comes first, then the replacement.
QString rigNameToSave(const QString& typed) {
  return typed.trimmed().replace(QLatin1Char('/'), QLatin1Char('_'));
}

bool canSaveRigAs(const QString& typed) {
  qsizetype first = 0, end = typed.size();
  while (first < end && isSpaceOrTab(typed[first])) ++first;
  while (end > first && isSpaceOrTab(typed[end - 1])) --end;
  // A text of line breaks alone gets past the loops above, but rigNameToSave empties it, so
  // isValidRigName has the last word.
  return first < end && isValidRigName(rigNameToSave(typed).toStdString());
}

bool saveRigAs(SpeakerRig& rig, const QString& typed) {
  const QString name = rigNameToSave(typed);
  // A rig whose file was never written is not made the active one: the
  // chooser would offer a name that the rigs folder does not hold.
  if (name.isEmpty() || !rig.saveRig(name)) return false;
  rig.setActiveRig(name);
  rig.storeActiveRig();
  rig.refreshAvailableRigs();
  rig.apply();
  return true;
}

RigSheetSaveAsRow::RigSheetSaveAsRow(SpeakerRig& rig, QWidget* parent) : QWidget(parent), rig_(rig) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("newRigName"));
  name_->setMaximumWidth(kFieldMaxWidth);
  save_ = new QPushButton(this);
  save_->setAutoDefault(false);
  row->addWidget(name_, 1);
  row->addWidget(save_);
  row->addStretch(1);
  connect(name_, &QLineEdit::textChanged, this, &RigSheetSaveAsRow::updateButton);
  connect(save_, &QPushButton::clicked, this, &RigSheetSaveAsRow::saveAs);
  keepStyled(*this, [this] { applyTexts(); });
  // The new field is empty and has sent no textChanged, so the button is disabled by this call.
  updateButton();
}

void RigSheetSaveAsRow::applyTexts() {
  name_->setPlaceholderText(localized(QStringLiteral("new_rig_name")));
  save_->setText(localized(QStringLiteral("save_as")));
}

QString RigSheetSaveAsRow::newName() const { return name_->text(); }
void RigSheetSaveAsRow::setNewName(const QString& name) { name_->setText(name); }

void RigSheetSaveAsRow::saveAs() {
  saveRigAs(rig_, name_->text());
  // Clearing a filled field sends textChanged, and updateButton then disables the button.
  name_->clear();
}

void RigSheetSaveAsRow::updateButton() { save_->setEnabled(canSaveRigAs(name_->text())); }
