/*
 * Shows one file's name, or a prompt while there is none, and emits `chosen` when the user picks a
 * file with the button. Picking does not alter the slot: it changes only when showFile is called
 * with the new file. Texts and colours are set in the styling callback, and the name goes through
 * showName from there and from showFile alike.
 */
#include "tools/reference/refplus_slot.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "export/transform_styles.h"
#include "tools/common/pick_audio_file.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr double kOwnOutlineOpacity = 0.45;

}  // namespace

RefPlusFileSlot::RefPlusFileSlot(const QString& labelKey, bool own, QWidget* parent)
    : ToolFileSlot(toolRole(QStringLiteral("surface")),
               [this, own] {
                 // The outline is a function because it depends on the theme and on holdsFile. It
                 // reads file_, which is constructed after the base, so it must not run during
                 // base construction.
                 return own && holdsFile() ? withOpacity(themeColor(QStringLiteral("accent")), kOwnOutlineOpacity)
                                           : themeColor(QStringLiteral("line"));
               },
               parent) {
  setObjectName(labelKey + QStringLiteral("_slot"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(11, 11, 11, 11);
  column->setSpacing(4);

  auto* label = new QLabel(this);
  label->setObjectName(QStringLiteral("slotLabel"));
  label->setFont(letterSpaced(monospacedFont(8, QFont::DemiBold), 1));
  column->addWidget(label);
  name_ = new MiddleElidedLabel(this);
  name_->setObjectName(QStringLiteral("fileName"));
  name_->setFont(pointFont(11));
  column->addWidget(name_);
  choose_ = new QPushButton(this);
  choose_->setObjectName(QStringLiteral("nt_choose"));
  choose_->setFont(pointFont(10));
  connect(choose_, &QPushButton::clicked, this,
          [this] { pickAudioFile([this](const QUrl& file) { Q_EMIT chosen(file); }); });
  column->addWidget(choose_, 0, Qt::AlignLeft);

  // Comes last because the callback uses the label, the name and the button.
  keepStyled(*this, [this, label, labelKey, own] {
    label->setText(talvenLocalized(labelKey).toUpper());
    setTextColour(label, themeColor(own ? QStringLiteral("accent") : QStringLiteral("textDim")));
    choose_->setText(talvenLocalized(QStringLiteral("nt_choose")));
    showName();
  });
}

void RefPlusFileSlot::showFile(const QUrl& file) {
  // A new slot already holds an empty URL, so showing an empty one first does nothing.
  if (file == file_) return;
  file_ = file;
  showName();
  // The outline colour follows holdsFile, so the plate needs a repaint besides the new name.
  update();
}

QString RefPlusFileSlot::shownText() const { return name_->fullText(); }

void RefPlusFileSlot::showName() {
  name_->setFullText(holdsFile() ? file_.fileName() : talvenLocalized(QStringLiteral("rp_drop_slot")));
  setTextColour(name_, themeColor(holdsFile() ? QStringLiteral("textPrimary") : QStringLiteral("textDim")));
}
