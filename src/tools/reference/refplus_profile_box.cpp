/*
 * Keeps a profile picker, a note and a row of symbol buttons in step with the model. A user's
 * choice goes to the model by profile id, and the widgets never decide on their own what is
 * selected. When the store's list changes, the picker is refilled; when the model changes or the
 * box is restyled, refresh reads the selection and the note from the model again. Programmatic
 * picker changes run with its signals blocked.
 */
#include "tools/reference/refplus_profile_box.h"

#include "analysis/ref_profile_store.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "core/open_hooks.h"
#include "tools/common/tool_symbols.h"
#include "tools/reference/refplus_model.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kProfilePickerWidth = 220;
constexpr int kNoteWidest = 380;
constexpr int kProfileSymbolSize = 12;

}  // namespace

RefPlusProfileBox::RefPlusProfileBox(ReferencePlusModel& model, QWidget* parent)
    : ToolCard(toolRole(QStringLiteral("surface")), toolRole(QStringLiteral("line")), parent), model_(model) {
  setObjectName(QStringLiteral("profileBox"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(11, 11, 11, 11);
  row->setSpacing(12);

  auto* choice = new QVBoxLayout;
  choice->setSpacing(3);
  choice->addWidget(toolLabel(QStringLiteral("rp_profile"), this));
  picker_ = new QComboBox(this);
  picker_->setObjectName(QStringLiteral("profilePicker"));
  picker_->setFixedWidth(kProfilePickerWidth);
  // `activated` fires for a user's choice but not for setCurrentIndex, so refresh cannot feed back
  // into the model. The id travels as item data because the shown name may carry a suffix.
  connect(picker_, &QComboBox::activated, this,
          [this](int index) { model_.setProfileID(picker_->itemData(index).toString().toStdString()); });
  choice->addWidget(picker_);
  row->addLayout(choice);

  note_ = new QLabel(this);
  note_->setObjectName(QStringLiteral("profileNote"));
  // The note is profile data, so any markup in it appears as typed instead of being rendered.
  note_->setTextFormat(Qt::PlainText);
  note_->setFont(pointFont(10));
  note_->setWordWrap(true);
  note_->setMaximumWidth(kNoteWidest);
  row->addWidget(note_, 1, Qt::AlignVCenter);
  row->addStretch(0);

  connect(symbolButton(QStringLiteral("arrow.clockwise"), QStringLiteral("rp_reload_profiles")), &QToolButton::clicked,
          this, [this] { model_.store().loadAll(); });
  connect(symbolButton(QStringLiteral("slider.horizontal.3"), QStringLiteral("pe_title")), &QToolButton::clicked, this,
          [] { openWindowHook(QStringLiteral("profileEditor")); });
  connect(symbolButton(QStringLiteral("folder"), QStringLiteral("rp_open_folder")), &QToolButton::clicked, this,
          [] { openFolderHook(TALVENRefProfileStore::profilesFolder()); });

  // Filling ends in refresh, which uses both picker_ and note_, so it has to come after both are
  // built.
  fillProfiles();
  connect(&model_.store(), &TALVENRefProfileStore::profilesChanged, this, [this] { fillProfiles(); });
  connect(&model_, &ReferencePlusModel::changed, this, [this] { refresh(); });
  keepStyled(*this, [this] { refresh(); });
}

// Appends to the box's own row, so the layout must exist first and the order of calls is the order
// on screen. The tooltip key also serves as the object name.
QToolButton* RefPlusProfileBox::symbolButton(const QString& symbol, const QString& tooltipKey) {
  auto* button = new QToolButton(this);
  button->setObjectName(tooltipKey);
  button->setProperty("symbol", symbol);
  button->setAutoRaise(true);
  button->setIconSize(QSize(kProfileSymbolSize, kProfileSymbolSize));
  button->setCursor(Qt::PointingHandCursor);
  // Colour, pixel ratio and language can change later, so the icon and tooltip are made in the
  // styling callback.
  keepStyled(*button, [button, symbol, tooltipKey] {
    button->setIcon(QIcon(
        toolSymbol(symbol, kProfileSymbolSize, themeColor(QStringLiteral("textDim")), button->devicePixelRatioF())));
    button->setToolTip(talvenLocalized(tooltipKey));
  });
  layout()->addWidget(button);
  return button;
}

void RefPlusProfileBox::fillProfiles() {
  // The names are the profiles' own, never looked up.
  const QSignalBlocker quiet(picker_);
  picker_->clear();
  for (const TLVRefProfile& each : model_.store().profiles()) {
    QString name = QString::fromStdString(each.name);
    if (!each.builtIn) name += QStringLiteral(" ·");
    picker_->addItem(name, QString::fromStdString(each.id));
  }
  refresh();
}

void RefPlusProfileBox::refresh() {
  {
    const QSignalBlocker quiet(picker_);
    // An id missing from the list makes findData return -1, which leaves the picker with nothing
    // selected.
    picker_->setCurrentIndex(picker_->findData(QString::fromStdString(model_.profileID())));
  }
  note_->setText(QString::fromStdString(model_.profile().note));
  setTextColour(note_, themeColor(QStringLiteral("textDim")));
}
