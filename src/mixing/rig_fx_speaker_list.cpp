/*
 * Lists the rig's speakers with a badge for their active filter bands. A click only reports the
 * row's channel through onSelect_; the highlight changes when showRig is called with the new
 * selection. showRig rebuilds the rows if the speakers differ from shown_, then marks every row
 * from the filters and the selected channel.
 */
#include "mixing/rig_fx_speaker_list.h"

#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "mixing/rig_fx_bands.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

RigFXSpeakerRow::RigFXSpeakerRow(const TALVENRigSpeaker& speaker, std::function<void(int64_t)> onSelect,
                                 QWidget* parent)
    : QWidget(parent), channel_(speaker.channel), onSelect_(std::move(onSelect)) {
  setObjectName(QStringLiteral("speakerRow"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 7, 12, 7);
  row->setSpacing(8);
  number_ = new QLabel(QString::number(speaker.channel), this);
  number_->setFont(monospacedFont(10));
  number_->setFixedWidth(18);
  number_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  name_ = new QLabel(QString::fromStdString(speaker.name), this);
  name_->setFont(pointFont(12));
  badge_ = new QLabel(this);
  badge_->setObjectName(QStringLiteral("badge"));
  badge_->setFont(monospacedFont(9, QFont::Bold));
  badge_->setContentsMargins(5, 1, 5, 1);
  row->addWidget(number_);
  row->addWidget(name_);
  row->addStretch(1);
  row->addWidget(badge_);
  keepStyled(*this, [this] { applyTheme(); });
}

// selected_ must be set before applyTheme, which picks the number's colour from it. The name's
// colour depends on the selection alone, not on the theme, so it is set here.
void RigFXSpeakerRow::mark(bool selected, int activeBands) {
  selected_ = selected;
  setTextColour(name_, selected ? QColor(Qt::white) : withOpacity(Qt::white, 0.65));
  applyTheme();
  // A speaker without active bands shows no badge rather than a zero.
  badge_->setVisible(activeBands > 0);
  badge_->setText(QString::number(activeBands));
  update();
}

void RigFXSpeakerRow::applyTheme() {
  // On the selected row's accent tint the dim colour would not read.
  setTextColour(number_, themeColor(selected_ ? QStringLiteral("textPrimary") : QStringLiteral("textDim")));
  // Half the label's height as radius gives the badge round ends: a height of 15 gives 7.
  const int radius = badge_->sizeHint().height() / 2;
  // The selector limits the rule to the label with this object name.
  badge_->setStyleSheet(QStringLiteral("QLabel#badge { color: black; background: %1; border-radius: %2px; }")
                            .arg(themeColor(QStringLiteral("glow")).name(), QString::number(radius)));
}

void RigFXSpeakerRow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && onSelect_) onSelect_(channel_);
}

void RigFXSpeakerRow::paintEvent(QPaintEvent*) {
  if (!selected_) return;
  QPainter painter(this);
  painter.fillRect(rect(), withOpacity(themeColor(QStringLiteral("accent")), 0.25));
}

RigFXSpeakerList::RigFXSpeakerList(std::function<void(int64_t)> onSelect, QWidget* parent)
    : QWidget(parent), onSelect_(std::move(onSelect)) {
  setFixedWidth(width_pt);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  title_ = new QLabel(this);
  title_->setFont(letterSpaced(monospacedFont(10, QFont::Medium), 1.5));
  title_->setContentsMargins(12, 10, 12, 10);
  column->addWidget(title_);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget(scroll);
  rowsLayout_ = new QVBoxLayout(content);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(0);
  // The stretch stays the last item and pushes the rows to the top.
  rowsLayout_->addStretch(1);
  scroll->setWidget(content);
  // The list shows the view's own background: setWidget turns filling on.
  content->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  column->addWidget(scroll, 1);
  keepStyled(*this, [this] {
    title_->setText(localized(QStringLiteral("fx_speakers")).toUpper());
    setTextColour(title_, themeColor(QStringLiteral("textDim")));
  });
}

void RigFXSpeakerList::showRig(const TALVENRigSpeakerList& speakers, const TALVENRigFilters& filters,
                               int64_t selected) {
  // A new selection or a changed filter alone keeps the existing rows and only marks them again.
  if (speakers != shown_ || rows_.size() != speakers.size()) {
    // A row may be the one whose click led here: it goes once the click is done.
    for (RigFXSpeakerRow* row : rows_) {
      // deleteLater waits for the event loop, so the old row is hidden now; otherwise it would
      // still take up space beside the new ones.
      row->hide();
      row->deleteLater();
    }
    rows_.clear();
    QWidget* content = rowsLayout_->parentWidget();
    for (const TALVENRigSpeaker& s : speakers) {
      auto* row = new RigFXSpeakerRow(s, onSelect_, content);
      // Inserts before the closing stretch, so rows keep the order of the list: with two rows and
      // the stretch the count is 3, and the next row goes in at index 2.
      rowsLayout_->insertWidget(rowsLayout_->count() - 1, row);
      rows_.push_back(row);
    }
    shown_ = speakers;
  }
  for (RigFXSpeakerRow* row : rows_) {
    // A channel without an entry in the filters counts as having no active bands. Rows are matched
    // by channel, so two speakers on the same channel share the highlight and the count.
    const auto it = filters.find(row->channel());
    row->mark(row->channel() == selected, it == filters.end() ? 0 : activeBandCount(it->second));
  }
}
