/*
 * Keeps a picker, a delete button and a speaker count in step with the rig. User actions call the
 * rig and then showRigs, which reads the list and the active name back, so the row shows what the
 * rig really holds and not what was asked for. The rig's own signals lead to the same functions,
 * so changes made elsewhere show up too.
 */
#include "mixing/rig_sheet_chooser_row.h"

#include "app/lang.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "engine/speaker_rig.h"
#include "mixing/rig_sheet_symbols.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace {
constexpr int kPickerMaxWidth = 220;
constexpr int kChooserSymbolSize = 14;
}  // namespace

RigSheetChooserRow::RigSheetChooserRow(SpeakerRig& rig, std::function<void(const QString& folder)> revealFolder,
                                       QWidget* parent)
    : QWidget(parent), rig_(rig), revealFolder_(std::move(revealFolder)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  title_ = new QLabel(this);
  picker_ = new QComboBox(this);
  picker_->setObjectName(QStringLiteral("rigPicker"));
  picker_->setMaximumWidth(kPickerMaxWidth);
  picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  delete_ = new RigSheetSymbolButton(QStringLiteral("trash"), kChooserSymbolSize, this);
  delete_->setObjectName(QStringLiteral("deleteRig"));
  delete_->setAutoDefault(false);
  folder_ = new RigSheetSymbolButton(QStringLiteral("folder"), kChooserSymbolSize, this);
  folder_->setObjectName(QStringLiteral("showRigsFolder"));
  folder_->setAutoDefault(false);
  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("speakerCount"));
  count_->setFont(monospacedFont(11));
  row->addWidget(title_);
  row->addWidget(picker_);
  row->addWidget(delete_);
  row->addWidget(folder_);
  row->addStretch(1);
  row->addWidget(count_);

  // activated: the user's choice only, never the list being filled again.
  connect(picker_, &QComboBox::activated, this, [this](int index) { chooseRig(picker_->itemText(index)); });
  connect(delete_, &QPushButton::clicked, this, &RigSheetChooserRow::deleteActiveRig);
  connect(folder_, &QPushButton::clicked, this, &RigSheetChooserRow::revealRigsFolder);
  connect(&rig_, &SpeakerRig::availableRigsChanged, this, &RigSheetChooserRow::showRigs);
  connect(&rig_, &SpeakerRig::activeRigChanged, this, &RigSheetChooserRow::showRigs);
  connect(&rig_, &SpeakerRig::speakersChanged, this, &RigSheetChooserRow::showCount);
  keepStyled(*this, [this] { applyTexts(); });
  showRigs();
}

// The count is written here as well because its text contains a localized word, as in "12
// speakers". This also gives it its text before any speakersChanged arrives.
void RigSheetChooserRow::applyTexts() {
  title_->setText(localized(QStringLiteral("rig")));
  delete_->setToolTip(localized(QStringLiteral("delete_rig")));
  folder_->setToolTip(localized(QStringLiteral("show_rigs_folder")));
  setTextColour(count_, withOpacity(Qt::white, 0.55));
  showCount();
}

void RigSheetChooserRow::showRigs() {
  // Filling the list and setting the index would otherwise send the picker's change signals,
  // although nobody chose anything.
  const QSignalBlocker quiet(picker_);
  const QStringList names = rig_.availableRigs();
  QStringList shown;
  for (int i = 0; i < picker_->count(); ++i) shown << picker_->itemText(i);
  // The items are replaced only when the names or their order differ; a mere change of the active
  // rig just moves the index.
  if (shown != names) {
    picker_->clear();
    picker_->addItems(names);
  }
  // Set after the refill, since clear() drops the current index. If the active rig is not in the
  // list, indexOf gives -1 and the picker shows no choice.
  picker_->setCurrentIndex(int(names.indexOf(rig_.activeRig())));
  // Deleting is offered only while another rig remains: with two rigs the button works, with one
  // it is greyed out.
  delete_->setEnabled(names.size() >= 2);
}

void RigSheetChooserRow::showCount() {
  count_->setText(QString::number(rig_.speakers().size()) + QLatin1Char(' ') + localized(QStringLiteral("speakers")));
}

void RigSheetChooserRow::chooseRig(const QString& name) {
  rig_.loadRig(name);
  // Needed even if the load fails: the picker already shows the name the user picked, and no
  // activeRigChanged need follow to put it back.
  showRigs();
}

void RigSheetChooserRow::deleteActiveRig() {
  // The rigs folder is the program's own, and a shipped rig comes back at the
  // next start, so the delete asks nothing.
  rig_.deleteRig(rig_.activeRig());
  showRigs();
}

void RigSheetChooserRow::revealRigsFolder() {
  if (revealFolder_) revealFolder_(SpeakerRig::rigsFolder());
}
