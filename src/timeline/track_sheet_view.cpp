/*
 * Shows the tracks that match the search as a table of live controls. A control's handler writes
 * to the project, whose change signals call refresh, which pushes the new values back into the
 * cells. Rows are built lazily: rowIDs_ says which track a row shows, and rowUpdates_ holds the
 * closure that refills a built row's cells and is empty for an unbuilt one. Refreshing, scrolling
 * and resizing lead to buildRowsInView, which builds what comes into view and drops what is far
 * away. The search can also hide or mute tracks in the project itself, which must be undone when
 * the sheet goes.
 */
#include "timeline/track_sheet_view.h"

#include "app/colors.h"
#include "app/control_symbol.h"
#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/typed_number_field.h"
#include "core/slots.h"
#include "core/speaker_labels.h"
#include "project/pattern_catalogue.h"
#include "project/edit_project.h"
#include "project/live_paths.h"
#include "timeline/motion_sources.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPixmapCache>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyleOptionComboBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Both tables are indexed by column and must stay ten entries long and in the order buildRow
// places its cells, 1 to 9; column 0 holds the track number and takes its heading from the
// constructor.
constexpr int kColumnWidths[] = {28, 160, 170, 44, 150, 140, 140, 150, 130, 170};
const char* const kColumnKeys[] = {"",          "ts_col_name",   "ts_col_audio", "ts_col_eyes", "ts_col_pos",
                                   "ts_col_motion", "ts_col_shape", "ts_col_stereo", "ts_col_focus", "ts_col_place"};

QString sheetText(const char* key) { return localized(QString::fromLatin1(key)); }
QString qs(const std::string& s) { return QString::fromStdString(s); }

// A small on/off chip: one character shows as text, a longer name as a symbol.
QToolButton* makeChip(const QString& s, const QString& tintRole, const char* tip, std::function<void()> action) {
  auto* chip = new QToolButton;
  chip->setFixedSize(16, 14);
  chip->setAutoRaise(true);
  chip->setToolTip(sheetText(tip));
  chip->setProperty("tintRole", tintRole);
  if (s.size() == 1) {
    chip->setText(s);
  } else {
    chip->setProperty("symbol", s);  // drawn in the chip's ink by setChipOn
  }
  QObject::connect(chip, &QToolButton::clicked, chip, std::move(action));
  return chip;
}

// A new chip has no "on" property, which equals neither true nor false, so the first call always
// styles it. An opaque tint gives a fill of alpha 0.25 when on; off, the line colour keeps half
// its own alpha.
void setChipOn(QToolButton* chip, bool on) {
  // Restyling is costly: a chip already showing the state stays as it is.
  if (chip->property("on") == QVariant(on)) return;
  const QColor tint = themeColor(chip->property("tintRole").toString());
  QColor fill = on ? tint : themeColor(QStringLiteral("line"));
  // The opacity scales the role's own: "line" is already a faint white.
  fill.setAlphaF(fill.alphaF() * (on ? 0.25f : 0.5f));
  const QColor ink = on ? tint : themeColor(QStringLiteral("textDim"));
  const QString symbol = chip->property("symbol").toString();
  if (!symbol.isEmpty()) {
    // Rows share their chips' drawings: each is drawn once per colour.
    const qreal ratio = chip->devicePixelRatioF();
    // The pixel ratio belongs in the key, since a drawing made for one screen has the wrong size
    // in pixels for another.
    const QString key = QStringLiteral("trackSheetChip:%1:%2:%3").arg(symbol, ink.name(QColor::HexArgb)).arg(ratio);
    QPixmap drawn;
    if (!QPixmapCache::find(key, &drawn)) {
      drawn = controlSymbol(symbol, 10, ink, ratio);
      QPixmapCache::insert(key, drawn);
    }
    chip->setIcon(QIcon(drawn));
  }
  chip->setProperty("on", on);
  chip->setStyleSheet(QStringLiteral("QToolButton{border:none;border-radius:3px;background:%1;color:%2;"
                                     "font:bold 8pt monospace;padding:0}")
                          .arg(fill.name(QColor::HexArgb), ink.name()));
}

QWidget* cellBox(QBoxLayout*& layout, int spacing) {
  auto* box = new QWidget;
  layout = new QHBoxLayout(box);
  layout->setContentsMargins(2, 0, 2, 0);
  layout->setSpacing(spacing);
  return box;
}

// The position fields are as narrow as their column asks; their text is made
// just small enough (10 pt at most) that a negative value shows whole.
constexpr int kPositionFieldWidth = 44;
// With the values here the room is 44 - 2 - 4 - 1 = 37 pixels. The font shrinks from 10 pt in half
// points until "-1.00", written in the user's locale, fits, and stops at 6 pt even if it does not.
QString positionFieldStyle() {
  constexpr int padding = 1;
  QFont font(QStringLiteral("monospace"));
  font.setStyleHint(QFont::Monospace);
  font.setPointSizeF(10);
  const QString widest = QLocale().toString(-1.0, 'f', 2);
  // Besides the padding, a line edit keeps 2 pixels on each side of its text and one for the cursor.
  const int room = kPositionFieldWidth - 2 * padding - 2 * 2 - 1;
  while (font.pointSizeF() > 6 && QFontMetrics(font).horizontalAdvance(widest) > room)
    font.setPointSizeF(font.pointSizeF() - 0.5);
  return QStringLiteral("QLineEdit{border:none;border-radius:3px;padding:1px %1px;background:%2;color:%3;"
                        "font:%4pt monospace}")
      .arg(padding)
      .arg(themeColor(QStringLiteral("surface")).name(), themeColor(QStringLiteral("textPrimary")).name())
      .arg(font.pointSizeF());
}

// Sliders hold whole thousandths, so the value 0.75 stands at 750; the handlers divide by 1000 and
// the row's update multiplies.
QSlider* makeSlider(int width, const char* tip) {
  auto* slider = new QSlider(Qt::Horizontal);
  slider->setRange(0, 1000);
  slider->setFixedWidth(width);
  if (tip) slider->setToolTip(sheetText(tip));
  return slider;
}

// A pop-up picker of a fixed width whose height is not measured over its
// entries: every row has pickers, the pattern picker alone holds 168 entries,
// and measuring them all made each new row cost milliseconds.
class FixedPicker : public QComboBox {
 public:
  explicit FixedPicker(int width) { setFixedWidth(width); }
  QSize sizeHint() const override { return minimumSizeHint(); }
  QSize minimumSizeHint() const override {
    // The style adds its frame and arrow round a content of the fixed width and one line of text,
    // so the length of the list does not enter.
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(width(), fontMetrics().height()), this);
  }
};

QComboBox* makePicker(int width) { return new FixedPicker(width); }

// One axis of the track's position as its field shows it, in the user's locale.
QString positionText(const EditTrack& t, int axis) {
  const float xyz[3] = {t.x, t.y, t.z};
  return QLocale().toString(static_cast<double>(xyz[axis]), 'f', 2);
}

}  // namespace

TrackSheetView::TrackSheetView(EditProject& edit, TALVENLivePaths& livePaths, RigSpeakers rig, QWidget* parent)
    : QWidget(parent),
      edit_(edit),
      livePaths_(livePaths),
      rig_(std::move(rig)),
      positionFieldStyle_(positionFieldStyle()) {
  setMinimumSize(1100, 420);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, themeColor(QStringLiteral("base")));
  setPalette(pal);

  auto* toolbar = new QHBoxLayout;
  toolbar->setContentsMargins(14, 8, 14, 8);
  toolbar->setSpacing(12);
  auto* title = new QLabel(sheetText("track_sheet").toUpper());
  title->setStyleSheet(QStringLiteral("color:%1;font:500 11pt monospace;letter-spacing:2px")
                           .arg(themeColor(QStringLiteral("glow")).name()));
  toolbar->addWidget(title);

  search_ = new QLineEdit;
  search_->setObjectName(QStringLiteral("search"));
  search_->setFixedWidth(160);
  search_->setPlaceholderText(sheetText("ts_search"));
  clear_ = new QToolButton;
  clear_->setObjectName(QStringLiteral("clearSearch"));
  clear_->setAutoRaise(true);
  clear_->setIcon(QIcon(controlSymbol(QStringLiteral("xmark.circle"), 12, themeColor(QStringLiteral("textDim")),
                                      devicePixelRatioF())));
  clear_->setVisible(false);
  toolbar->addWidget(search_);
  toolbar->addWidget(clear_);
  filterBalls_ = new QCheckBox(sheetText("ts_filter_balls"));
  filterBalls_->setToolTip(sheetText("ts_filter_balls_hint"));
  filterBalls_->setObjectName(QStringLiteral("filterBalls"));
  filterAudio_ = new QCheckBox(sheetText("ts_filter_audio"));
  filterAudio_->setObjectName(QStringLiteral("filterAudio"));
  filterAudio_->setToolTip(sheetText("ts_filter_audio_hint"));
  toolbar->addWidget(filterBalls_);
  toolbar->addWidget(filterAudio_);
  toolbar->addStretch(1);
  auto* layoutLabel = new QLabel(sheetText("ts_layout"));
  layoutLabel->setStyleSheet(QStringLiteral("color:%1").arg(themeColor(QStringLiteral("textDim")).name()));
  toolbar->addWidget(layoutLabel);
  layout_ = new QComboBox;
  layout_->setObjectName(QStringLiteral("layout"));
  layout_->setFixedWidth(150);
  layout_->addItem(sheetText("ts_layout_none"), QString());
  // Each entry carries the layout's key as its data and a display name as its text: the key goes
  // into the project, and refresh finds the current entry by it.
  for (std::string_view key : speakerLayoutKeys) {
    layout_->addItem(qs(layoutDisplayName(key)), QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size())));
  }
  toolbar->addWidget(layout_);
  anchorWithPos_ = new QCheckBox(sheetText("ts_anchor_with_pos"));
  anchorWithPos_->setToolTip(sheetText("ts_anchor_with_pos_hint"));
  anchorWithPos_->setChecked(true);
  toolbar->addWidget(anchorWithPos_);
  autoAssign_ = new QPushButton(sheetText("ts_auto_assign"));
  autoAssign_->setToolTip(sheetText("ts_auto_assign_hint"));
  assignPos_ = new QPushButton(sheetText("ts_assign_pos"));
  assignPos_->setToolTip(sheetText("ts_assign_pos_hint"));
  toolbar->addWidget(autoAssign_);
  toolbar->addWidget(assignPos_);

  auto* divider = new QFrame;
  divider->setFrameShape(QFrame::HLine);

  model_ = new QStandardItemModel(0, 10, this);
  QStringList headers{QStringLiteral("#")};
  for (int c = 1; c < 10; ++c) headers << sheetText(kColumnKeys[c]);
  model_->setHorizontalHeaderLabels(headers);
  table_ = new QTableView;
  table_->setModel(model_);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  for (int c = 0; c < 10; ++c) table_->setColumnWidth(c, kColumnWidths[c]);
  // buildRowsInView divides the view's height by this to count the rows on a page, so rows must
  // keep this height and it must not be zero.
  table_->verticalHeader()->setDefaultSectionSize(24);

  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);
  stack->addLayout(toolbar);
  stack->addWidget(divider);
  stack->addWidget(table_, 1);

  connect(search_, &QLineEdit::textChanged, this, [this] { applyFilter(); });
  connect(clear_, &QToolButton::clicked, search_, &QLineEdit::clear);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, [this] {
    if (!search_->text().isEmpty()) search_->clear();
  });
  connect(filterBalls_, &QCheckBox::toggled, this, [this] { applyFilter(); });
  connect(filterAudio_, &QCheckBox::toggled, this, [this] { applyFilter(); });
  // activated comes only from the user's choice, not from refresh setting the index, so showing
  // the project's layout does not write it back.
  connect(layout_, &QComboBox::activated, this,
          [this](int index) { edit_.setTargetLayout(layout_->itemData(index).toString().toStdString()); });
  connect(autoAssign_, &QPushButton::clicked, this, [this] { autoAssignToLayout(edit_, anchorWithPos_->isChecked()); });
  connect(assignPos_, &QPushButton::clicked, this, &TrackSheetView::askAndAssignFromRig);
  connect(&edit_, &EditProject::tracksChanged, this, &TrackSheetView::refresh);
  connect(&edit_, &EditProject::targetLayoutChanged, this, &TrackSheetView::refresh);
  connect(&edit_, &EditProject::dbapFocusChanged, this, &TrackSheetView::refresh);
  connect(&livePaths_, &TALVENLivePaths::mapChanged, this, &TrackSheetView::refresh);
  // Cells exist only near the view, so scrolling here and resizing in eventFilter must each ask
  // for the newly uncovered rows.
  connect(table_->verticalScrollBar(), &QScrollBar::valueChanged, this, &TrackSheetView::buildRowsInView);
  table_->viewport()->installEventFilter(this);
  refresh();
}

// Mutes and hidden balls made by the filter live in the project and would outlast the sheet. The
// child widgets still exist in this body, so the search field can be cleared as usual.
TrackSheetView::~TrackSheetView() { clearSearchFilter(); }

void TrackSheetView::hideEvent(QHideEvent* event) {
  clearSearchFilter();
  QWidget::hideEvent(event);
}

// Clearing an already empty field emits no textChanged, so that case calls the filter directly,
// which toggles nothing if no track was touched.
void TrackSheetView::clearSearchFilter() {
  if (search_->text().isEmpty()) {
    applySearchFilter(edit_, "", false, false, filter_);
  } else {
    search_->clear();  // reruns the filter, which restores what it changed
  }
}

// Undoes the filter's changes but leaves the search text in place, so that reapplyFilter can put
// them on again from the same text.
void TrackSheetView::takeFilterBack() { applySearchFilter(edit_, "", false, false, filter_); }

void TrackSheetView::reapplyFilter() { applyFilter(); }

// refresh is called here as well as by the project's signals, because a new search changes the
// rows shown even when it toggles no track.
void TrackSheetView::applyFilter() {
  applySearchFilter(edit_, search_->text().toStdString(), filterBalls_->isChecked(), filterAudio_->isChecked(),
                    filter_);
  refresh();
}

// The list belongs to the sheet rather than to the picker that fills it, since that picker is
// deleted when its row is dropped. The first picker is needed only because insertSeparator and
// addItem are QComboBox functions; once filled, the list serves the later ones, and each keeps its
// own current index.
QAbstractItemModel* TrackSheetView::patternEntries(QComboBox* first) {
  // One list for every row's picker: a sheet of many tracks builds it once.
  if (patterns_) return patterns_;
  patterns_ = new QStandardItemModel(this);
  first->setModel(patterns_);
  for (const TALVENPatternCategory& group : patternCatalogue()) {
    // Separators stand between groups, so the first group gets none; they take up list positions,
    // which is why patterns are found by their data and not by a computed index.
    if (first->count() > 0) first->insertSeparator(first->count());
    for (std::string_view id : group.ids) {
      const QString value = QString::fromLatin1(id.data(), static_cast<qsizetype>(id.size()));
      const QString nameKey = QStringLiteral("pattern.") + value;
      first->addItem(localized(nameKey), value);
    }
  }
  return patterns_;
}

void TrackSheetView::askAndAssignFromRig() {
  QMessageBox box(QMessageBox::Warning, QString(), sheetText("ts_assign_pos_title"), QMessageBox::NoButton, this);
  box.setObjectName(QStringLiteral("assignPosAlert"));
  box.setInformativeText(sheetText("ts_assign_pos_msg"));
  QPushButton* yes = box.addButton(sheetText("ts_yes"), QMessageBox::AcceptRole);
  QPushButton* no = box.addButton(sheetText("ts_no"), QMessageBox::RejectRole);
  box.setDefaultButton(yes);
  box.setEscapeButton(no);
  box.exec();
  if (box.clickedButton() != yes) return;
  // The rig is asked for after the answer, so the positions come from the rig as it is at that
  // moment. The local vector keeps the speakers alive for the span the rules read.
  const std::vector<TALVENRigSpeaker> speakers = rig_();
  assignPositionsFromRig(edit_, speakers);
}

// Brings toolbar, row set and cells into line with the project, in that order. It runs on the
// project's own change signals and must not write to the project itself: the pointers in rows lead
// into the project's track list and would dangle once that list is replaced.
void TrackSheetView::refresh() {
  const QString search = search_->text();
  clear_->setVisible(!search.isEmpty());
  filterBalls_->setEnabled(!search.isEmpty());
  filterAudio_->setEnabled(!search.isEmpty());
  const bool hasLayout = !edit_.targetLayout().empty();
  anchorWithPos_->setEnabled(hasLayout);
  autoAssign_->setEnabled(hasLayout);
  bool anyPlaced = false;
  // The same tracks that assignPositionsFromRig considers: beds, and anything with an anchor.
  for (const EditTrack& t : edit_.tracks()) anyPlaced = anyPlaced || t.type == "bed" || !t.anchor.empty();
  assignPos_->setEnabled(anyPlaced);
  {
    const QSignalBlocker block(layout_);
    const int index = layout_->findData(qs(edit_.targetLayout()));
    layout_->setCurrentIndex(index);
  }

  const std::string query = search.toStdString();
  std::vector<const EditTrack*> rows;
  std::vector<std::string> ids;
  for (const EditTrack& t : edit_.tracks()) {
    if (!matchesSearch(t, query)) continue;
    rows.push_back(&t);
    ids.push_back(t.id);
  }
  // The comparison includes order, so moving a track counts as a new set of rows. If only values
  // changed, selection and scroll position stay.
  const bool sameRows = ids == rowIDs_;
  if (!sameRows) {
    // Built cells are kept and shown with the row's new track: building them
    // again would cost far more. A row being edited is rebuilt instead, so the
    // field in use never changes its track under the user's hands.
    QWidget* focused = QApplication::focusWidget();
    const int kept = static_cast<int>(std::min(ids.size(), rowIDs_.size()));
    // Say rows A, B, C shrink to B, C: row 0 keeps A's cells and will show B, unless the focus is
    // in them, in which case they are dropped and built anew.
    for (int row = 0; row < kept; ++row) {
      const auto i = static_cast<size_t>(row);
      if (rowUpdates_[i] && ids[i] != rowIDs_[i] && rowHolds(row, focused)) dropRow(row);
    }
    // The selection is by row, so it would otherwise pass to whatever tracks move into those rows.
    table_->selectionModel()->clear();
    // Ids and updates are sized before the model, because setRowCount can move the scroll bar and
    // so run buildRowsInView midway; new slots are empty, meaning not built.
    rowIDs_ = std::move(ids);
    rowUpdates_.resize(rowIDs_.size());
    model_->setRowCount(static_cast<int>(rowIDs_.size()));
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    setNumber(static_cast<int>(i), *rows[i]);
    if (rowUpdates_[i]) rowUpdates_[i](*rows[i]);
  }
  if (!sameRows) table_->scrollToTop();
  buildRowsInView();
}

// A cell may be the focused widget itself, as the name field is, or a box around it. Column 0 is
// skipped because it holds a model item and no widget.
bool TrackSheetView::rowHolds(int row, const QWidget* focused) const {
  if (!focused) return false;
  for (int column = 1; column < model_->columnCount(); ++column) {
    const QWidget* cell = table_->indexWidget(model_->index(row, column));
    if (cell && (cell == focused || cell->isAncestorOf(focused))) return true;
  }
  return false;
}

// Runs for unbuilt rows too, as column 0 is a plain model item. Text and colour are compared
// first, so a refresh over many rows touches just the items that changed.
void TrackSheetView::setNumber(int row, const EditTrack& t) {
  QStandardItem* number = model_->item(row, 0);
  if (!number) {
    number = new QStandardItem;
    number->setFont(QFont(QStringLiteral("monospace"), 10, QFont::Bold));
    model_->setItem(row, 0, number);
  }
  const QString shown = t.type == "stage" ? QStringLiteral("St") : QString::number(t.number);
  if (number->text() != shown) number->setText(shown);
  const QBrush colour(objectColor(qs(t.id), static_cast<int>(t.number)));
  if (number->foreground() != colour) number->setForeground(colour);
}

bool TrackSheetView::eventFilter(QObject* watched, QEvent* event) {
  // A taller viewport uncovers rows without any scroll signal. The event is passed on, not
  // consumed.
  if (watched == table_->viewport() && event->type() == QEvent::Resize) buildRowsInView();
  return QWidget::eventFilter(watched, event);
}

void TrackSheetView::buildRowsInView() {
  // While the model's rows are being changed, only the rows both sides know.
  const int rows = std::min(static_cast<int>(rowIDs_.size()), model_->rowCount());
  if (rows <= 0) return;
  // Before the window is laid out the viewport is tiny: the sheet's own height
  // stands in for it, so the first screenful is there when the window shows.
  const int rowHeight = table_->verticalHeader()->defaultSectionSize();
  // For a height of 420 and rows of 24 this is 420 / 24 + 1 = 18, the extra one covering a row cut
  // off at the edge.
  const int page = std::max(table_->viewport()->height(), height()) / rowHeight + 1;
  const int first = std::max(0, table_->rowAt(0));
  // Built rows stay until they are a page away, so scrolling back and forth
  // by a few rows rebuilds nothing.
  const int keepFrom = first - page;
  // With first 40 and a page of 18, rows 40 to 57 are built and rows 22 to 75 may stay.
  const int keepTo = first + 2 * page;
  QWidget* focused = QApplication::focusWidget();
  for (int row = 0; row < rows; ++row) {
    const bool built = static_cast<bool>(rowUpdates_[static_cast<size_t>(row)]);
    if (!built && row >= first && row < first + page) {
      buildRow(row, edit_.tracks()[*edit_.trackIndex(rowIDs_[static_cast<size_t>(row)])]);
    } else if (built && (row < keepFrom || row >= keepTo) && !rowHolds(row, focused)) {
      // A row with the focus is kept however far it scrolls away, so that unfinished typing is not
      // lost.
      dropRow(row);
    }
  }
}

// Replacing an index widget with null makes the table delete it. The closure holds raw pointers to
// those widgets, so the two must go together; the empty slot marks the row as not built.
void TrackSheetView::dropRow(int row) {
  for (int column = 1; column < model_->columnCount(); ++column)
    table_->setIndexWidget(model_->index(row, column), nullptr);
  rowUpdates_[static_cast<size_t>(row)] = nullptr;
}

// Creates the cells for columns 1 to 9, connects them to the project, and leaves a closure that
// refills them from a track. Handlers look up copy->id when they fire, and the closure overwrites
// *copy first, so cells reused for another track act on that one without being reconnected.
void TrackSheetView::buildRow(int row, const EditTrack& first) {
  // The cells' closures read the newest copy of the row's track.
  auto copy = std::make_shared<EditTrack>(first);
  EditProject& edit = edit_;
  const QString dim = themeColor(QStringLiteral("textDim")).name();
  auto place = [&](int column, QWidget* cell) { table_->setIndexWidget(model_->index(row, column), cell); };

  auto* name = new QLineEdit;
  name->setFrame(false);
  // textEdited fires for typing alone, so the setText in the closure does not rename the track.
  connect(name, &QLineEdit::textEdited, this, [&edit, copy](const QString& t) { edit.renameTrack(copy->id, t.toStdString()); });
  place(1, name);

  QBoxLayout* box = nullptr;
  QWidget* audio = cellBox(box, 3);
  auto* enable = makeChip(QStringLiteral("power"), QStringLiteral("accent2"), "tip_enabled",
                          [&edit, copy] { edit.toggleTrackEnabled(copy->id); });
  auto* mute = makeChip(QStringLiteral("M"), QStringLiteral("warn"), "tip_mute", [&edit, copy] { edit.toggleTrackMute(copy->id); });
  auto* solo = makeChip(QStringLiteral("S"), QStringLiteral("ok"), "tip_solo", [&edit, copy] { edit.toggleTrackSolo(copy->id); });
  auto* volume = makeSlider(64, "volume");
  auto* volumeText = new QLabel;
  volumeText->setFixedWidth(28);
  volumeText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  volumeText->setStyleSheet(QStringLiteral("color:%1;font:9pt monospace").arg(dim));
  // valueChanged also fires when the value is set in code, so the closure must block the slider's
  // signals while it sets it.
  connect(volume, &QSlider::valueChanged, this,
          [&edit, copy](int v) { edit.setTrackVolume(copy->id, static_cast<float>(v) / 1000.0f); });
  for (QWidget* w : {static_cast<QWidget*>(enable), static_cast<QWidget*>(mute), static_cast<QWidget*>(solo),
                     static_cast<QWidget*>(volume), static_cast<QWidget*>(volumeText)})
    box->addWidget(w);
  place(2, audio);

  QWidget* eyes = cellBox(box, 3);
  auto* ballHide = makeChip(QStringLiteral("eye.slash"), QStringLiteral("warn"), "tip_ball_hide",
                            [&edit, copy] { edit.toggleTrackBallMuted(copy->id); });
  auto* ballSolo = makeChip(QStringLiteral("eye"), QStringLiteral("ok"), "tip_ball_solo",
                            [&edit, copy] { edit.toggleTrackBallSolo(copy->id); });
  box->addWidget(ballHide);
  box->addWidget(ballSolo);
  place(3, eyes);

  QWidget* position = cellBox(box, 3);
  QLineEdit* axes[3];
  for (int axis = 0; axis < 3; ++axis) {
    auto* field = new QLineEdit;
    field->setFixedWidth(kPositionFieldWidth);
    field->setStyleSheet(positionFieldStyle_);
    // Return or leaving the field commits; text that does not read changes nothing.
    commitTypedNumbers(
        *field, [copy, axis] { return positionText(*copy, axis); },
        [&edit, copy, axis](double value) {
          // The project takes the three axes together, so the other two come from the newest copy
          // and typing one axis leaves them as they are.
          float xyz[3] = {copy->x, copy->y, copy->z};
          xyz[axis] = static_cast<float>(value);
          edit.setTrackPosition(copy->id, xyz[0], xyz[1], xyz[2]);
        });
    axes[axis] = field;
    box->addWidget(field);
  }
  place(4, position);

  QWidget* motion = cellBox(box, 4);
  auto* patternOn = makeChip(QStringLiteral("circle.fill"), QStringLiteral("warn"), "ts_motion_dot",
                             [&edit, copy] { edit.setTrackPatternOn(copy->id, !copy->patternOn); });
  auto* motionBy = makePicker(104);
  for (const MotionSourceSegment& source : motionSourceSegments()) motionBy->addItem(source.text, source.tag);
  connect(motionBy, &QComboBox::activated, this, [this, &edit, copy, motionBy](int index) {
    const std::string id = copy->id;  // the row may show another track once the project has changed
    setMotionSource(edit, livePaths_, id, motionBy->itemData(index).toString().toStdString());
  });
  box->addWidget(patternOn);
  box->addWidget(motionBy);
  place(5, motion);

  QWidget* shapeCell = cellBox(box, 0);
  auto* shape = new QLabel;
  shape->setObjectName(QStringLiteral("shape"));
  shape->setStyleSheet(QStringLiteral("color:%1;font:10pt").arg(dim));
  auto* pattern = makePicker(130);
  pattern->setObjectName(QStringLiteral("pattern"));
  pattern->setModel(patternEntries(pattern));
  connect(pattern, &QComboBox::activated, this, [&edit, copy, pattern](int index) {
    edit.setTrackPatternID(copy->id, pattern->itemData(index).toString().toStdString());
  });
  box->addWidget(shape);
  box->addWidget(pattern);
  place(6, shapeCell);

  QWidget* stereo = cellBox(box, 4);
  auto* mode = makePicker(74);
  // The order counts: the handler reads index 1 as mono, and the closure sets the index the same
  // way.
  mode->addItem(sheetText("ts_stereo"));
  mode->addItem(sheetText("ts_mono"));
  connect(mode, &QComboBox::activated, this, [&edit, copy](int index) { edit.setTrackFoldMono(copy->id, index == 1); });
  auto* spread = makeSlider(60, "spread");
  connect(spread, &QSlider::valueChanged, this,
          [&edit, copy](int v) { edit.setTrackSpread(copy->id, static_cast<float>(v) / 1000.0f); });
  auto* monoText = new QLabel(sheetText("ts_mono"));
  monoText->setStyleSheet(QStringLiteral("color:%1;font:10pt").arg(dim));
  box->addWidget(mode);
  box->addWidget(spread);
  box->addWidget(monoText);
  place(7, stereo);

  QWidget* focusCell = cellBox(box, 4);
  auto* focus = new QSlider(Qt::Horizontal);
  focus->setObjectName(QStringLiteral("focus"));
  focus->setRange(1000, 4000);
  focus->setFixedWidth(70);
  connect(focus, &QSlider::valueChanged, this,
          [&edit, copy](int v) { edit.setTrackFocus(copy->id, static_cast<float>(v) / 1000.0f); });
  auto* focusText = new QLabel;
  auto* ownFocus = new QToolButton;
  ownFocus->setText(QStringLiteral("P"));
  ownFocus->setAutoRaise(true);
  ownFocus->setToolTip(sheetText("ts_focus_pkg"));
  // Zero stands for no focus of its own: the closure then shows the project's value and hides this
  // button.
  connect(ownFocus, &QToolButton::clicked, this, [&edit, copy] { edit.setTrackFocus(copy->id, 0); });
  box->addWidget(focus);
  box->addWidget(focusText);
  box->addWidget(ownFocus);
  place(8, focusCell);

  QWidget* placeCell = cellBox(box, 4);
  auto* placePicker = makePicker(70);
  placePicker->setObjectName(QStringLiteral("place"));
  placePicker->setToolTip(sheetText("ts_place_hint"));
  connect(placePicker, &QComboBox::activated, this, [this, &edit, copy, placePicker](int index) {
    placeAtSpeaker(edit, *copy, placePicker->itemData(index).toString().toStdString(), anchorWithPos_->isChecked());
  });
  auto* anchor = makePicker(84);
  anchor->setObjectName(QStringLiteral("anchor"));
  anchor->setToolTip(sheetText("anchor_hint"));
  anchor->addItem(sheetText("anchor_free"), QString());
  for (const std::string_view label : canonicalSpeakerLabels()) {
    const QString labelText = QString::fromLatin1(label.data(), qsizetype(label.size()));
    anchor->addItem(labelText, labelText);
  }
  connect(anchor, &QComboBox::activated, this, [&edit, copy, anchor](int index) {
    edit.setTrackAnchor(copy->id, anchor->itemData(index).toString().toStdString());
  });
  box->addWidget(placePicker);
  box->addWidget(anchor);
  place(9, placeCell);

  auto update = [this, copy, name, enable, mute, solo, volume, volumeText, ballHide, ballSolo, axes, patternOn,
                 motionBy, shape, pattern, mode, spread, monoText, focus, focusText, ownFocus, placePicker,
                 anchor](const EditTrack& t) {
    *copy = t;
    // Typing a name comes back here through the project; setting the same text again would move
    // the cursor to the end at each key.
    if (name->text() != qs(t.name)) name->setText(qs(t.name));
    setChipOn(enable, t.enabled);
    setChipOn(mute, t.muted);
    setChipOn(solo, t.solo);
    setChipOn(ballHide, t.ballMuted);
    setChipOn(ballSolo, t.ballSolo);
    setChipOn(patternOn, t.patternOn);
    {
      // Without the blocker the rounded slider value would go back to the project: 0.7504 shows at
      // 750 and would be rewritten as 0.75.
      const QSignalBlocker block(volume);
      volume->setValue(static_cast<int>(std::lround(t.volume * 1000)));
    }
    volumeText->setText(QString::asprintf("%.2f", static_cast<double>(t.volume)));
    for (int axis = 0; axis < 3; ++axis) {
      // A field in use is left alone, so a refresh from elsewhere does not overwrite half-typed
      // text.
      if (!axes[axis]->hasFocus()) axes[axis]->setText(positionText(t, axis));
    }
    {
      const QSignalBlocker block(motionBy);
      motionBy->setCurrentIndex(motionBy->findData(qs(t.motionBy)));
    }
    pattern->setVisible(t.motionBy == "pattern");
    shape->setVisible(t.motionBy != "pattern");
    if (t.motionBy == "pattern") {
      const QSignalBlocker block(pattern);
      pattern->setCurrentIndex(pattern->findData(qs(t.patternID)));
    } else if (t.motionBy == "path") {
      shape->setText(sheetText(livePaths_.map().count(t.id) ? "ts_path_set" : "ts_path_none"));
      shape->setToolTip({});
    } else if (t.motionBy == "automation") {
      shape->setText(QString::number(t.laneX.size()));
      shape->setToolTip(sheetText("ts_keyframes"));
    } else {
      shape->setText(QStringLiteral("—"));
      shape->setToolTip({});
    }
    // One source channel shows just the mono label; two or more show the mode picker, plus the
    // spread slider unless folded to mono.
    const bool multichannel = t.sourceChannels > 1;
    mode->setVisible(multichannel);
    {
      const QSignalBlocker block(mode);
      mode->setCurrentIndex(t.foldMono ? 1 : 0);
    }
    spread->setVisible(multichannel && !t.foldMono);
    {
      const QSignalBlocker block(spread);
      spread->setValue(static_cast<int>(std::lround(t.spread * 1000)));
    }
    monoText->setVisible(!multichannel);
    const bool own = t.focus > 0;
    // With t.focus 0 and a project value of 2.5 the row shows 2.5, dimmed.
    const float shown = own ? t.focus : edit_.dbapFocus();
    {
      // Blocked for a further reason: an inherited value set here would otherwise be stored as the
      // track's own. The slider clamps to its range, so 4.5 stands at 4000 while the text still
      // reads 4.5.
      const QSignalBlocker block(focus);
      focus->setValue(static_cast<int>(std::lround(shown * 1000)));
    }
    focusText->setText(QString::asprintf("%.1f", static_cast<double>(shown)));
    const QString focusStyle =
        QStringLiteral("color:%1;font:9pt monospace")
            .arg(themeColor(own ? QStringLiteral("textPrimary") : QStringLiteral("textDim")).name());
    if (focusText->styleSheet() != focusStyle) focusText->setStyleSheet(focusStyle);
    ownFocus->setVisible(own);
    const auto speakers = layoutSpeakers(edit_);
    {
      const QSignalBlocker block(placePicker);
      // The choices follow the target layout; they are filled again only when it changed.
      const QString layout = qs(edit_.targetLayout());
      // The count test is for a new picker with no target layout: its unset property reads as an
      // empty string, equal to the empty key, and the none entry would never be added.
      if (placePicker->count() == 0 || placePicker->property("layout").toString() != layout) {
        placePicker->clear();
        placePicker->addItem(sheetText("ts_none"), QString());
        for (const TLVLayoutSpeaker& s : speakers) {
          const QString label = QString::fromLatin1(s.label.data(), static_cast<qsizetype>(s.label.size()));
          placePicker->addItem(label, label);
        }
        placePicker->setProperty("layout", layout);
      }
      placePicker->setEnabled(!speakers.empty());
      // A track at no speaker yields an empty label, which finds the first entry, added with empty
      // data.
      placePicker->setCurrentIndex(placePicker->findData(qs(speakerAtPosition(speakers, t))));
    }
    {
      const QSignalBlocker block(anchor);
      anchor->setCurrentIndex(anchor->findData(qs(t.anchor)));
    }
  };
  // Fills the new cells at once; storing the closure afterwards marks the row as built, so later
  // refreshes reach it.
  update(first);
  rowUpdates_[static_cast<size_t>(row)] = std::move(update);
}
