/*
 * Frames a pane around one source file. The constructor builds the column, a derived pane fills it
 * with the parts made here, and every way in, whether a pick button or a drop, ends in the virtual
 * takeSource, where the derived pane takes over. The player is held by reference and stopped when
 * the pane is hidden or destroyed. The functions and the banner at the end are independent of the
 * pane class and only build or fill small widgets.
 */
#include "tools/common/tool_file_pane.h"

#include "analysis/ab_player.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "mainwindow/fill.h"
#include "tools/common/pick_audio_file.h"
#include "tools/common/severity.h"
#include "tools/common/tool_bottom_bar.h"
#include "tools/common/tool_pane.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kSourceNameMaximumWidth = 300;

}  // namespace

ToolFilePane::ToolFilePane(const QString& name, const QString& keyPrefix, ToolFileFrame frame, TALVENABPlayer& player,
                           QWidget* parent)
    : QWidget(parent), keyPrefix_(keyPrefix), frame_(frame), player_(player) {
  setObjectName(name + QStringLiteral("Pane"));
  setAcceptDrops(true);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // Both branches set column_, which has no initial value and is the parent of the drop zone and
  // the action row.
  if (frame.columnWidth == 0) {
    column_ = new ToolPane(this);
    column_->setObjectName(name + QStringLiteral("Column"));
    outer->addWidget(column_);
  } else {
    outer->addWidget(scrolledColumn(name, frame.columnWidth));
  }
}

QScrollArea* ToolFilePane::scrolledColumn(const QString& name, int columnWidth) {
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(name + QStringLiteral("Scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

  // Made without a parent, because setWidget below hands it to the scroll area, which then owns
  // it.
  auto* content = new QWidget;
  auto* across = new QHBoxLayout(content);
  across->setContentsMargins(0, 0, 0, 0);
  across->setSpacing(0);
  column_ = new ToolPane(content);
  column_->setObjectName(name + QStringLiteral("Column"));
  column_->setMaximumWidth(columnWidth);
  column_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // The column takes the width first, up to its maximum, and the empty stretch gets what is left:
  // with a columnWidth of 700 in a viewport of 1000, 300 stay free at the right. AlignTop keeps a
  // short column at its own height instead of spreading its parts.
  across->addWidget(column_, 1, Qt::AlignTop);
  across->addStretch(0);
  scroll->setWidget(content);

  keepStyled(*this, [scroll, content] {
    const QColor base = themeColor(QStringLiteral("base"));
    fillWith(*scroll->viewport(), base);
    fillWith(*content, base);
  });
  return scroll;
}

// The player is used once more here, so it must outlive the pane.
ToolFilePane::~ToolFilePane() { player_.stop(); }

ToolDropZone* ToolFilePane::makeDropZone(const QString& symbol) {
  auto* zone = new ToolDropZone(symbol, keyPrefix_ + QStringLiteral("_drop"), keyPrefix_ + QStringLiteral("_drop_hint"),
                                keyPrefix_ + QStringLiteral("_pick"), [this] { pickSource(); }, column_);
  // In a filling column the zone keeps the size policy and margins it was built with; the lines
  // below replace both for the scrolled column.
  if (frame_.columnWidth == 0) return zone;
  zone->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  zone->layout()->setContentsMargins(0, 40, 0, 40);
  return zone;
}

// Must be called before enableActions, as it sets the four button pointers, which are null until
// then. Each action is moved into the connection of its button and has to be callable: an empty
// std::function throws when the button is clicked.
QWidget* ToolFilePane::makeActionRow(const QString& writeKey, Actions actions) {
  auto* bar = new ToolBottomBar(*this, column_);
  connect(bar->addButton(keyPrefix_ + QStringLiteral("_pick")), &QPushButton::clicked, this, [this] { pickSource(); });
  clear_ = bar->addButton(QStringLiteral("cc_clear"));
  connect(clear_, &QPushButton::clicked, this, std::move(actions.clear));
  json_ = bar->addButton(QStringLiteral("sd_json"), QKeySequence(Qt::CTRL | Qt::Key_S));
  connect(json_, &QPushButton::clicked, this, std::move(actions.saveReport));
  write_ = bar->addButton(writeKey, QKeySequence(Qt::CTRL | Qt::Key_E));
  connect(write_, &QPushButton::clicked, this, std::move(actions.write));
  run_ = bar->addButton(QStringLiteral("cc_run"), QKeySequence(Qt::CTRL | Qt::Key_R), true);
  connect(run_, &QPushButton::clicked, this, std::move(actions.run));
  return bar;
}

// Clear and the report do not look at idle, so a running job does not disable them. Disabling a
// button also silences its key, because the bar checks isEnabled() before a key acts.
void ToolFilePane::enableActions(bool source, bool done, bool output, bool idle) {
  clear_->setEnabled(source);
  json_->setEnabled(done);
  write_->setEnabled(output && idle);
  run_->setEnabled(source && idle);
}

void ToolFilePane::pickSource() {
  // The pane may be destroyed while the panel is open; the pointer is then null and the chosen
  // file is dropped.
  const QPointer<ToolFilePane> self(this);
  pickAudioFile(
      [self](const QUrl& file) {
        if (self) self->takeSource(file);
      },
      frame_.pickMessage ? talvenLocalized(keyPrefix_ + QStringLiteral("_pick")) : QString());
}

bool ToolFilePane::handleDrop(const QList<QUrl>& urls) {
  // A drop of file A, a web link and file B calls takeSource for A and then B. A drop without any
  // local file still returns true but leaves the source alone.
  if (frame_.eachDropped) {
    // Each in turn: the last one taken stays the source.
    for (const QUrl& url : urls)
      if (url.isLocalFile()) takeSource(url);
    return true;
  }
  // Only the first item counts: if it is not local, the drop is still accepted, the source stays
  // as it was and the later items are not tried.
  if (urls.isEmpty()) return false;
  // Any file or folder is taken; one the pane cannot use fails at the run.
  if (urls.front().isLocalFile()) takeSource(urls.front());
  return true;
}

// Any URL lets the drag in; whether it is local is checked only at the drop, in handleDrop.
void ToolFilePane::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void ToolFilePane::dropEvent(QDropEvent* event) {
  if (handleDrop(event->mimeData()->urls()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void ToolFilePane::hideEvent(QHideEvent* event) {
  // The window going to the task bar is no leaving of the pane.
  if (!event->spontaneous()) player_.stop();
  QWidget::hideEvent(event);
}

QLabel* toolSourceName(const QString& objectName, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(objectName);
  label->setFont(monospacedFont(11));
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

void showToolSourceName(QLabel& label, const QUrl& url) {
  const QString name = url.fileName();
  // A name 120 wide gets a label of 121, so elidedText leaves it whole; one 450 wide gets 300 and
  // is shortened. The width is set anew on each call, so a shorter name shrinks the label again.
  const int width = std::min(kSourceNameMaximumWidth, label.fontMetrics().horizontalAdvance(name) + 1);
  label.setFixedWidth(width);
  label.setText(label.fontMetrics().elidedText(name, Qt::ElideMiddle, width));
  label.setToolTip(name);
  // Set without keepStyled, so the colour is the theme's at the time of this call.
  setTextColour(&label, themeColor(QStringLiteral("accent")));
}

ToolCard* toolReadyNote(const QString& key, QWidget* parent) {
  auto* note = new ToolCard(toolRole(QStringLiteral("surface")), {}, parent);
  note->setObjectName(QStringLiteral("readyNote"));
  auto* row = new QHBoxLayout(note);
  row->setContentsMargins(11, 11, 11, 11);
  row->setSpacing(8);
  row->addWidget(new ToolSymbolLabel(QStringLiteral("info.circle"), 12, toolRole(QStringLiteral("accent")), note));
  auto* text = new QLabel(note);
  text->setObjectName(key);
  text->setFont(pointFont(11));
  localizeText(*text, key);
  keepStyled(*text, [text] { setTextColour(text, themeColor(QStringLiteral("textDim"))); });
  row->addWidget(text);
  row->addStretch(1);
  return note;
}

// The colours go in as functions rather than values, so they can be asked for again when the theme
// changes.
ToolErrorBanner::ToolErrorBanner(QWidget* parent)
    : ToolCard([] { return withOpacity(severityColor(QStringLiteral("fail")), 0.1); }, {}, parent) {
  setObjectName(QStringLiteral("errorBanner"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(11, 11, 11, 11);
  row->setSpacing(8);
  row->addWidget(new ToolSymbolLabel(QStringLiteral("xmark.octagon.fill"), 12,
                                     [] { return severityColor(QStringLiteral("fail")); }, this));
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("errorText"));
  // Without this, QLabel guesses the format, and a message containing tags would be shown as rich
  // text.
  text_->setTextFormat(Qt::PlainText);
  text_->setWordWrap(true);
  text_->setFont(pointFont(11));
  keepStyled(*text_, [this] { setTextColour(text_, themeColor(QStringLiteral("textPrimary"))); });
  // Stretch 1 gives the text all the width beside the symbol, and it wraps within that.
  row->addWidget(text_, 1);
}

void ToolErrorBanner::setText(const QString& text) { text_->setText(text); }
