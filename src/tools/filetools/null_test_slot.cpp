/*
 * Lays out one slot and reports the file the user picks, without storing it. The pick only emits
 * chosen; the slot changes its look when its owner calls showFile, so it shows what the owner
 * accepted. The stored URL decides between name and drop text and also picks the outline's colour.
 */
#include "tools/filetools/null_test_slot.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "export/transform_styles.h"
#include "tools/common/pick_audio_file.h"

#include <QPushButton>
#include <QVBoxLayout>

NullTestSlot::NullTestSlot(const QString& letter, QWidget* parent)
    : ToolFileSlot(toolRole(QStringLiteral("surface")),
               [this] {
                 return holdsFile() ? withOpacity(themeColor(QStringLiteral("accent")), 0.4)
                                    : themeColor(QStringLiteral("line"));
               },
               parent) {
  setObjectName(QStringLiteral("slot") + letter);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(11, 11, 11, 11);
  column->setSpacing(5);

  auto* mark = new QLabel(letter, this);
  mark->setObjectName(QStringLiteral("letter"));
  mark->setFont(monospacedFont(10, QFont::Bold));
  column->addWidget(mark);
  name_ = new MiddleElidedLabel(this);
  name_->setObjectName(QStringLiteral("fileName"));
  name_->setFont(monospacedFont(11));
  column->addWidget(name_);
  dropHere_ = new QLabel(this);
  dropHere_->setObjectName(QStringLiteral("nt_drop_here"));
  dropHere_->setFont(pointFont(11));
  column->addWidget(dropHere_);
  choose_ = new QPushButton(this);
  choose_->setObjectName(QStringLiteral("nt_choose"));
  choose_->setFont(pointFont(10));
  // The callback emits through this slot, so the slot must still exist when the file arrives.
  connect(choose_, &QPushButton::clicked, this, [this] { pickAudioFile([this](const QUrl& file) { Q_EMIT chosen(file); }); });
  column->addWidget(choose_, 0, Qt::AlignLeft);
  column->addStretch(1);

  followLanguage(*this, [this] {
    dropHere_->setText(talvenLocalized(QStringLiteral("nt_drop_here")));
    choose_->setText(talvenLocalized(QStringLiteral("nt_choose")));
  });
  keepStyled(*this, [this, mark] {
    setTextColour(mark, themeColor(QStringLiteral("accent")));
    setTextColour(name_, themeColor(QStringLiteral("textPrimary")));
    setTextColour(dropHere_, themeColor(QStringLiteral("textDim")));
  });
  // Starts the slot in its empty look. It has to follow the creation of name_ and dropHere_, which
  // showFile uses.
  showFile({});
}

void NullTestSlot::showFile(const QUrl& file) {
  // Stored first, because holdsFile() reads it in the lines below.
  file_ = file;
  name_->setFullText(file.fileName());
  name_->setVisible(holdsFile());
  dropHere_->setVisible(!holdsFile());
  // The outline's colour depends on holdsFile(), so the plate is repainted along with the labels.
  update();
}
