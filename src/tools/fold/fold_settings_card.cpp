/*
 * Lays out the fold settings and keeps them in step with the FoldModel, which holds the state. A
 * control's callback copies the model's setup, changes one field and sets the whole again, or sets
 * the profile or expert mode directly. In the other direction refresh() writes the model's values
 * into the controls whenever the model reports a change. The profile list is filled separately,
 * from the model's profile store.
 */
#include "tools/fold/fold_settings_card.h"

#include "analysis/ref_profile_store.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "inspector/inspector_rows.h"
#include "tools/common/stepped_slider.h"
#include "tools/fold/fold_model.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// A label over its control, 3 apart.
QWidget* labelled(const QString& key, QWidget* control, QWidget* parent) {
  auto* column = new QWidget(parent);
  auto* lines = new QVBoxLayout(column);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(3);
  lines->addWidget(toolLabel(key, column));
  // The segments and the picker are created without a parent. Adding them to the layout makes the
  // column their parent, which then owns them.
  lines->addWidget(control, 0, Qt::AlignLeft);
  return column;
}

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// The order matters: the columns and the options row create the controls that fillProfiles() and
// refresh() use without a null check, so both are connected and called only after them.
FoldSettingsCard::FoldSettingsCard(FoldModel& model, QWidget* parent) : ToolSettingsCard(parent), model_(model) {
  rows()->setSpacing(10);
  auto* first = new QHBoxLayout;
  first->setSpacing(16);
  first->addWidget(targetColumn(), 0, Qt::AlignVCenter);
  first->addWidget(profileColumn(), 0, Qt::AlignVCenter);
  first->addWidget(lufsColumn(), 0, Qt::AlignVCenter);
  first->addStretch(1);
  rows()->addLayout(first);
  rows()->addWidget(optionsRow());
  fillProfiles();
  // The store can change while the card is open, and the list is then rebuilt. With the card as
  // context the connection ends when the card is destroyed.
  connect(&model_.store(), &TALVENRefProfileStore::profilesChanged, this, [this] { fillProfiles(); });
  connect(&model_, &FoldModel::changed, this, [this] { refresh(); });
  keepStyled(*this, [this] { refresh(); });
}

QWidget* FoldSettingsCard::targetColumn() {
  // The segments start without text, and the language callback below fills them in. The tags are
  // the values stored in setup.target, and the fold compares against "binaural", so they must not
  // be renamed on one side only.
  target_ = new InspectorSegments(
      {{QString(), QStringLiteral("stereo")}, {QString(), QStringLiteral("binaural")}}, QString(),
      [this](const QString& tag) {
        // A copy of the whole setup, so the other settings go back unchanged.
        TLVFoldSetup setup = model_.setup();
        setup.target = tag.toStdString();
        model_.setSetup(setup);
      });
  target_->setObjectName(QStringLiteral("foldTarget"));
  target_->setFixedWidth(200);
  // Segments are found by tag and not by position, so their order can change without touching
  // this.
  followLanguage(*target_, [this] {
    target_->segment(QStringLiteral("stereo"))->setText(talvenLocalized(QStringLiteral("fo_t_stereo")));
    target_->segment(QStringLiteral("binaural"))->setText(talvenLocalized(QStringLiteral("fo_t_binaural")));
  });
  return labelled(QStringLiteral("fo_target"), target_, this);
}

QWidget* FoldSettingsCard::profileColumn() {
  // Starts empty. fillProfiles() adds the entries, each with the profile's id as its tag, and that
  // id is what the callback receives.
  profile_ = new InspectorMenuPicker({}, QString(),
                                     [this](const QString& id) { model_.setProfileID(id.toStdString()); });
  profile_->setObjectName(QStringLiteral("foldProfile"));
  profile_->setFixedWidth(190);
  return labelled(QStringLiteral("fo_profile"), profile_, this);
}

QWidget* FoldSettingsCard::lufsColumn() {
  // The slider and its number share one row widget, so that labelled() can place them under a
  // single label.
  auto* row = new QWidget(this);
  auto* items = new QHBoxLayout(row);
  items->setContentsMargins(0, 0, 0, 0);
  items->setSpacing(6);
  // From -24 to -6 LUFS in half steps. These are exact in float, so the narrowing below loses
  // nothing and -14.5 is shown as -14.5.
  lufs_ = new SteppedSlider(-24, -6, 0.5, [this](double lufs) {
    TLVFoldSetup setup = model_.setup();
    setup.targetLUFS = static_cast<float>(lufs);
    model_.setSetup(setup);
  });
  lufs_->setObjectName(QStringLiteral("foldLufs"));
  lufs_->setFixedWidth(150);
  items->addWidget(lufs_, 0, Qt::AlignVCenter);
  lufsValue_ = new QLabel(row);
  lufsValue_->setObjectName(QStringLiteral("foldLufsValue"));
  lufsValue_->setFont(monospacedFont(12, QFont::Medium));
  // The fixed width keeps the row from shifting while the number changes.
  lufsValue_->setFixedWidth(42);
  lufsValue_->setAlignment(Qt::AlignCenter);
  items->addWidget(lufsValue_, 0, Qt::AlignVCenter);
  return labelled(QStringLiteral("fo_lufs"), row, this);
}

QWidget* FoldSettingsCard::optionsRow() {
  auto* row = new QWidget(this);
  auto* items = new QHBoxLayout(row);
  items->setContentsMargins(0, 0, 0, 0);
  items->setSpacing(14);
  multiband_ = new QCheckBox(row);
  multiband_->setObjectName(QStringLiteral("fo_multiband"));
  multiband_->setFont(pointFont(11));
  localizeText(*multiband_, QStringLiteral("fo_multiband"));
  // Uses clicked and not toggled: setChecked() in refresh() also emits toggled, which would write
  // the value back to the model during every refresh.
  connect(multiband_, &QCheckBox::clicked, this, [this](bool on) {
    TLVFoldSetup setup = model_.setup();
    setup.limitBands = on;
    model_.setSetup(setup);
  });
  items->addWidget(multiband_, 0, Qt::AlignVCenter);
  expert_ = new QCheckBox(row);
  expert_->setObjectName(QStringLiteral("fo_expert"));
  expert_->setFont(pointFont(11));
  localizeText(*expert_, QStringLiteral("fo_expert"));
  // Expert mode belongs to the model and not to the setup, so no setup is copied here.
  connect(expert_, &QCheckBox::clicked, this, [this](bool on) { model_.setExpert(on); });
  items->addWidget(expert_, 0, Qt::AlignVCenter);
  items->addStretch(1);
  mode_ = new QLabel(row);
  mode_->setObjectName(QStringLiteral("foldMode"));
  items->addWidget(mode_, 0, Qt::AlignVCenter);
  return row;
}

void FoldSettingsCard::fillProfiles() {
  // The names are the profiles' own, never looked up.
  profile_->clear();
  // The visible name and the stored id are separate, so two profiles with the same name can still
  // be told apart.
  for (const TLVRefProfile& each : model_.store().profiles()) profile_->addItem(fromStd(each.name), fromStd(each.id));
  // Clearing the list dropped the selection, so the model's profile is shown again.
  profile_->showTag(fromStd(model_.profileID()));
}

// Sets every control from the model, whatever it was that changed. Colours are read from the theme
// each time, so the same call serves a restyle.
void FoldSettingsCard::refresh() {
  const TLVFoldSetup& setup = model_.setup();
  target_->showTag(fromStd(setup.target));
  profile_->showTag(fromStd(model_.profileID()));
  lufs_->showValue(static_cast<double>(setup.targetLUFS));
  lufsValue_->setText(QString::asprintf("%.1f", static_cast<double>(setup.targetLUFS)));
  setTextColour(lufsValue_, themeColor(QStringLiteral("accent")));
  multiband_->setChecked(setup.limitBands);
  expert_->setChecked(model_.expert());
  // A stereo source folds to itself: after its run the line says so.
  if (model_.res().channelsIn == 2 && model_.done()) {
    // A new result record already says 2 channels, so the check for a finished run keeps this text
    // away before the first one. Font and colour are set in both branches because they share one
    // label.
    mode_->setFont(pointFont(10));
    mode_->setText(talvenLocalized(QStringLiteral("fo_stereo_mode")));
    setTextColour(mode_, themeColor(QStringLiteral("glow")));
  } else {
    const std::string& layout = model_.res().layout;
    // The layout is empty until a run has filled it in, and a dash stands in for it.
    const QString from = layout.empty() ? QStringLiteral("\u2014") : fromStd(layout);
    // Names the target chosen now, which may differ from the one the last run used.
    const QString to = talvenLocalized(setup.target == "binaural" ? QStringLiteral("fo_t_binaural")
                                                                   : QStringLiteral("fo_t_stereo"));
    mode_->setFont(monospacedFont(10));
    mode_->setText(talvenLocalizedFormat(QStringLiteral("fo_from_to"), {from, to}));
    setTextColour(mode_, themeColor(QStringLiteral("textDim")));
  }
}
