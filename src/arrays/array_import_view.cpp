/*
 * Builds the window's widgets once and from then on mirrors the model. User actions go straight to
 * the model, and the view changes only when the model answers: `changed` leads to refresh, which
 * updates everything around the list, and `listChanged` leads to refreshList, which fills the list
 * with new channel rows. A row holds no link to later measurements; it shows what the model knew
 * when the row was built. Apart from its widgets, the view's one piece of state is whether it has
 * appeared before.
 */
#include "arrays/array_import_view.h"

#include "app/theme_manager.h"
#include "app/view_styling.h"
#include "arrays/array_colors.h"
#include "arrays/array_import_rules.h"
#include "arrays/array_stage_view.h"
#include "arrays/array_widgets.h"
#include "core/localized_text.h"

#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

using namespace arrayui;

namespace {

constexpr int kPeakPixels = 9;
constexpr int kPickerWidth = 220;
// The file column can be dragged between 240 and 700 and asks for 340 at the start; the placement
// column has only a minimum.
constexpr int kChannelMin = 240, kChannelIdeal = 340, kChannelMax = 700, kPlacementMin = 360,
              kImportStageMinHeight = 250;

// The glyph of a state symbol.
QString glyph(const QString& symbol) {
  if (symbol == QLatin1String("speaker.slash")) return QStringLiteral("⊘");
  if (symbol == QLatin1String("questionmark.circle")) return QStringLiteral("?");
  if (symbol == QLatin1String("exclamationmark.octagon")) return QStringLiteral("!");
  // Any other symbol name ends here, so a new state shows the wave until it gets a line of its
  // own.
  return QStringLiteral("∿");
}

// The 34 × 4 capsule of a channel's RMS level.
class LevelBar final : public QWidget {
 public:
  // `fill` is a width in points, already scaled by arrayLevelFill, not a fraction: -30 dB arrives
  // as 34 * 60 / 90, about 22.7.
  LevelBar(double fill, QColor colour) : fill_(fill), colour_(std::move(colour)) {
    setFixedSize(int(kArrayLevelBarWidth), 4);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(themeColor(QStringLiteral("textDim")), 0.15));
    p.drawRoundedRect(QRectF(rect()), 2, 2);
    // The dim track is painted first and stays alone for a level of -90 dB or less.
    if (fill_ <= 0) return;
    p.setBrush(colour_);
    p.drawRoundedRect(QRectF(0, 0, fill_, height()), 2, 2);
  }

 private:
  double fill_;
  QColor colour_;
};

}  // namespace

// The base is initialised before model_, so it receives the model while the unique_ptr still holds
// it. After release() model_ is a plain pointer, and the view's ownership rests on the
// parent-child link.
ArrayImportView::ArrayImportView(std::unique_ptr<ArrayImportModel> model, QWidget* parent)
    : ArrayImportFrame(*model, QStringLiteral("arr_"), QStringLiteral("textPrimary"), parent),
      model_(model.release()) {
  setObjectName(QStringLiteral("arrayImport"));
  setMinimumSize(880, 580);
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(buildHeader("arr_import_title", {buildPicker(), buildEditButton()}));
  layout->addWidget(divider(QFrame::HLine));
  auto* split = new QSplitter(Qt::Horizontal);
  split->setChildrenCollapsible(false);
  // Made before buildFileColumn, which takes the button in as one of its parts.
  dropEmpty_ = linkButton(kCaptionPixels);
  dropEmpty_->setObjectName(QStringLiteral("dropEmpty"));
  connect(dropEmpty_, &QPushButton::clicked, this, [this] { model_->dropEmptyChannels(); });
  QWidget* channels = buildFileColumn({dropEmpty_});
  channels->setMinimumWidth(kChannelMin);
  channels->setMaximumWidth(kChannelMax);
  split->addWidget(channels);
  split->addWidget(buildPlacementColumn());
  // Only the placement column has a stretch factor, so a wider window enlarges the drawing while
  // the file column keeps its width.
  split->setStretchFactor(1, 1);
  split->setSizes({kChannelIdeal, 10000});
  layout->addWidget(split, 1);
  layout->addWidget(divider(QFrame::HLine));
  layout->addWidget(buildFooter());

  addKey(QKeySequence(Qt::Key_Space), [this] { model_->previewSelection(); });
  addKey(QKeySequence(Qt::Key_Delete), [this] { model_->removeSelection(); });

  connect(model_, &ArrayImportModel::changed, this, &ArrayImportView::refresh);
  connect(model_, &ArrayImportModel::listChanged, this, &ArrayImportView::refreshList);
  // Any window of the application that becomes key: edits saved elsewhere come in.
  connect(qGuiApp, &QGuiApplication::focusWindowChanged, model_, [this](QWindow* focused) {
    // `focused` is null when the application loses the focus altogether, and nothing is read then.
    // The model is the connection's context object, so the connection ends with it.
    if (focused) model_->windowBecameKey();
  });
  // Rows and links fix their theme colours while they are built or refreshed, so restyling has to
  // go through refresh and refreshList as well as paintWindow.
  keepStyled(*this, [this] {
    paintWindow(*this, *list_);
    refresh();
    refreshList();
  });
}

ArrayImportView::~ArrayImportView() = default;

void ArrayImportView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // exchange returns the old value while setting the flag, so appear runs on the first show only.
  // Showing a hidden window again does not load the preset folder over the user's list.
  if (!std::exchange(appeared_, true)) model_->appear();
}

void ArrayImportView::hideEvent(QHideEvent* event) {
  // Unlike appear, this runs on every hide, so no preview goes on playing behind a hidden window.
  model_->disappear();
  QWidget::hideEvent(event);
}

QWidget* ArrayImportView::buildPicker() {
  picker_ = new QComboBox;
  picker_->setObjectName(QStringLiteral("arrayPicker"));
  picker_->setFixedWidth(kPickerWidth);
  // `activated` comes only from a choice by the user, not from setCurrentIndex. The index fits
  // arrays() because refreshPicker adds the items in that same order; the range check covers an
  // index the list no longer has.
  connect(picker_, &QComboBox::activated, this, [this](int index) {
    if (index >= 0 && size_t(index) < model_->arrays().size()) model_->setArray(model_->arrays()[size_t(index)]);
  });
  return picker_;
}

QWidget* ArrayImportView::buildEditButton() {
  auto* edit = new QToolButton;
  edit->setObjectName(QStringLiteral("editArrays"));
  edit->setText(QStringLiteral("☰"));
  edit->setAutoRaise(true);
  localizeToolTip(*edit, QStringLiteral("arr_edit_arrays"));
  connect(edit, &QToolButton::clicked, this, [this] { model_->openArrayEditor(); });
  return edit;
}

QWidget* ArrayImportView::buildPlacementColumn() {
  auto* column = new QWidget;
  column->setMinimumWidth(kPlacementMin);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 8, 0, 0);
  layout->setSpacing(10);
  stage_ = new ArrayStageView;
  stage_->setObjectName(QStringLiteral("stage"));
  stage_->setMinimumHeight(kImportStageMinHeight);
  layout->addWidget(stage_, 1);

  // The estimated notice, the array's note, or nothing.
  notice_ = new QStackedWidget;
  auto* estimated = new QWidget;
  estimated->setObjectName(QStringLiteral("estimated"));
  auto* estimatedRow = new QHBoxLayout(estimated);
  estimatedRow->setContentsMargins(14, 0, 14, 0);
  estimatedRow->setSpacing(6);
  estimatedRow->addWidget(label(QStringLiteral("?"), kCaptionPixels, QStringLiteral("warn"), true));
  QLabel* estimatedText = keyLabel(QStringLiteral("arr_estimated"), kCaption2Pixels, QStringLiteral("textPrimary"));
  estimatedText->setWordWrap(true);
  estimatedRow->addWidget(estimatedText, 1);
  QPushButton* exportTemplate = linkButton(kCaption2Pixels);
  exportTemplate->setObjectName(QStringLiteral("exportTemplate"));
  localizeText(*exportTemplate, QStringLiteral("arr_export_tpl"));
  connect(exportTemplate, &QPushButton::clicked, this, [this] { model_->exportTemplate(); });
  estimatedRow->addWidget(exportTemplate);
  // This becomes page 0 and note_ below becomes page 1. refresh selects the pages by these
  // numbers, so the order of the two addWidget calls matters.
  notice_->addWidget(estimated);
  note_ = label(QString(), kCaption2Pixels, QStringLiteral("textDim"));
  note_->setObjectName(QStringLiteral("note"));
  note_->setWordWrap(true);
  note_->setContentsMargins(14, 0, 14, 0);
  notice_->addWidget(note_);
  layout->addWidget(notice_);

  layout->addWidget(buildTurnAndSize());
  return column;
}

void ArrayImportView::refreshPicker() {
  // clear, addItem and setCurrentIndex all move the current index; blocked signals keep a mere
  // refresh from looking like a change to listeners.
  const QSignalBlocker block(picker_);
  picker_->clear();
  int current = -1;
  const std::vector<TALVENMicArray>& arrays = model_->arrays();
  for (size_t i = 0; i < arrays.size(); ++i) {
    picker_->addItem(arrays[i].displayName());
    // The first equal entry wins. If the model's array is not in the list, `current` stays -1 and
    // the picker shows no choice.
    if (current < 0 && arrays[i] == model_->array()) current = int(i);
  }
  picker_->setCurrentIndex(current);
}

// Brings everything except the channel rows up to date; those depend on refreshList.
void ArrayImportView::refresh() {
  const TALVENMicArray& array = model_->array();
  sub_->setText(talvenLocalizedFormat(QStringLiteral("arr_import_sub"), {array.channels}));
  refreshPicker();
  stage_->setArray(array);
  stage_->setTurn(model_->yaw(), model_->pitch(), model_->roll());
  stage_->setHighlight(model_->highlightIndex());
  // The estimated notice takes precedence: an array that is estimated and also has a note shows
  // only the notice.
  if (array.geometry == "estimated") {
    notice_->setCurrentIndex(0);
    notice_->show();
  } else {
    // The note is a text key, not the text itself, so it is looked up here; an empty one hides the
    // whole stack and leaves its space to the drawing.
    note_->setText(array.note.empty() ? QString() : talvenLocalized(QString::fromStdString(array.note)));
    notice_->setCurrentIndex(1);
    notice_->setVisible(!array.note.empty());
  }
  refreshFrame();
  import_->setText(talvenLocalizedFormat(QStringLiteral("arr_import_btn"), {array.channels}));
  const int idle = model_->idleCount();
  // With no idle channel there is nothing to drop, so the button disappears instead of offering a
  // count of 0.
  dropEmpty_->setVisible(idle > 0);
  dropEmpty_->setText(talvenLocalizedFormat(QStringLiteral("arr_drop_empty"), {idle}));
  colourLink(dropEmpty_);
}

// Builds one row for the capsule at `position`. The middle part has three cases: a measured file
// shows peak, level bar and state; an unmeasured one shows a busy mark while the analyzer runs;
// otherwise that part is left out.
QWidget* ArrayImportView::channelRow(qsizetype position, const QString& file) {
  auto* row = new QWidget;
  QHBoxLayout* layout = startRow(*row, position, file, model_->directionAt(position));
  const bool idle = model_->isIdle(file);
  if (const TLVStemFeatures* measured = model_->features(file)) {
    QLabel* peak =
        label(formatted("%.0f", double(measured->peakDB)), kPeakPixels, QStringLiteral("textDim"), false, true);
    peak->setObjectName(QStringLiteral("peak"));
    // The activity is a fraction and is shown as a percentage: 0.25 becomes 25.
    peak->setToolTip(talvenLocalizedFormat(QStringLiteral("arr_meas"), {double(measured->peakDB),
                                                                       double(measured->rmsDB),
                                                                       double(measured->activity) * 100}));
    layout->addWidget(peak);
    auto* bar = new LevelBar(arrayLevelFill(measured->rmsDB),
                             themeColor(idle ? QStringLiteral("textDim") : QStringLiteral("accent")));
    bar->setObjectName(QStringLiteral("level"));
    bar->setProperty("fill", arrayLevelFill(measured->rmsDB));
    layout->addWidget(bar);
    // The state functions ask whether the channel is signal while the row holds `idle`, hence the
    // negation in all three calls.
    const QString symbol = TALVENMicArray::channelStateSymbol(*measured, !idle);
    QLabel* state = label(glyph(symbol), kBodyPixels, QString(), true);
    state->setObjectName(QStringLiteral("state"));
    state->setProperty("symbol", symbol);
    setTextColour(state, TALVENMicArray::channelStateColor(*measured, !idle));
    state->setToolTip(TALVENMicArray::channelStateKey(*measured, !idle));
    state->setFixedWidth(14);
    state->setAlignment(Qt::AlignCenter);
    layout->addWidget(state);
  } else if (model_->analyzing()) {
    auto* measuring = new QProgressBar;
    measuring->setObjectName(QStringLiteral("measuring"));
    // An empty range turns the progress bar into a busy indicator without a percentage.
    measuring->setRange(0, 0);
    measuring->setTextVisible(false);
    measuring->setFixedSize(14, 6);
    layout->addWidget(measuring);
  }
  addNotMonoMark(*layout, file);
  // playing() is an optional; when nothing plays it is empty and equals no file, so each row shows
  // the start glyph.
  const bool playing = model_->playing() == file;
  auto* play = new QToolButton;
  play->setObjectName(QStringLiteral("play"));
  play->setText(playing ? QStringLiteral("■") : QStringLiteral("▶"));
  play->setAutoRaise(true);
  setTextColour(play, themeColor(playing ? QStringLiteral("accent") : QStringLiteral("textDim")));
  // The file is captured by value, since the reference ends with this call while the button lives
  // on. Acting by file rather than by position also keeps the button right if the order changes.
  connect(play, &QToolButton::clicked, this, [this, file] { model_->togglePreview(file); });
  layout->addWidget(play);
  auto* remove = new QToolButton;
  remove->setObjectName(QStringLiteral("remove"));
  remove->setText(QStringLiteral("✕"));
  remove->setAutoRaise(true);
  setTextColour(remove, themeColor(QStringLiteral("textDim")));
  remove->setToolTip(talvenLocalized(QStringLiteral("arr_drop")));
  connect(remove, &QToolButton::clicked, this, [this, file] { model_->removeFile(file); });
  layout->addWidget(remove);
  return row;
}

void ArrayImportView::refreshList() {
  // The position decides which capsule direction a row shows, so a new order needs new rows, not
  // just moved ones.
  fillList([this](qsizetype position, const QString& file) { return channelRow(position, file); });
}
