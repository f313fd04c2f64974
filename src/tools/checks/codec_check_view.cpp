/*
 * Builds the pane's widgets once in the constructor and from then on only redraws them from the
 * model. User actions go to the model as plain calls; its changed signal leads to refresh(), which
 * decides what is visible and hands over to fillResults() and showBlind(). Those two block widget
 * signals while they write state back, because the result list and the blind switch would
 * otherwise report the redraw to the model as a user's action. What was last drawn is kept in
 * resultsShown_, blindShown_ and mapShown_, so list rows and slot buttons are redone only when
 * they differ from the model.
 */
#include "tools/checks/codec_check_view.h"

#include "analysis/ab_player.h"
#include "app/theme_manager.h"
#include "app/tool_pane_keys.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "tools/checks/codec_check_model.h"
#include "tools/checks/codec_check_rows.h"
#include "tools/checks/codec_check_rules.h"
#include "tools/common/ab_listen_panel.h"
#include "tools/common/qt_text.h"
#include "tools/common/tool_bottom_bar.h"
#include "tools/common/tool_pane.h"
#include "tools/common/tool_file_pane.h"
#include "tools/common/tool_pane_parts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Each list item carries its preset's id under this role; the selection is matched with the model
// by that id and not by row number.
constexpr int kCodecIdRole = Qt::UserRole;
constexpr int kListMinimumHeight = 150;
constexpr int kCodecLengthWidth = 210;
constexpr int kSlotInset = 7;
// Seconds as handed to setMaxSeconds(), where 0 goes with the "cc_len_full" entry. This table and
// kLengthKeys are read with the same index, so both must keep the same order.
constexpr std::array<double, 3> kLengths{30, 60, 0};
constexpr std::array<const char*, 3> kLengthKeys{"cc_len_30", "cc_len_60", "cc_len_full"};

// The text is left empty for the caller to set. The role is captured by value, because the
// colouring callback outlives this call.
QLabel* styledLabel(const QString& name, const QFont& font, const QString& role, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setFont(font);
  keepStyled(*label, [label, role] { setTextColour(label, themeColor(role)); });
  return label;
}

}  // namespace

// The order of the calls is the order of the parts from top to bottom. The callbacks registered at
// the end use length_, blind_, listen_ and the other widgets, so they must stay behind the code
// that creates them.
CodecCheckView::CodecCheckView(CodecCheckModel& model, QWidget* parent)
    : ToolFilePane(QStringLiteral("codec"), QStringLiteral("cc"), {.eachDropped = true, .pickMessage = false},
                   model.player(), parent),
      model_(&model) {
  QVBoxLayout* parts = column().parts();
  auto* header = new ToolPaneHeader(QStringLiteral("cc_title"), QStringLiteral("cc_sub"), &column());
  sourceName_ = toolSourceName(QStringLiteral("sourceName"), header);
  header->trailing()->addWidget(sourceName_, 0, Qt::AlignTop);
  parts->addWidget(header);

  dropZone_ = makeDropZone(QStringLiteral("waveform.path.ecg"));
  parts->addWidget(dropZone_, 1);
  parts->addWidget(buildPresetRow());
  parts->addWidget(buildResults());
  parts->addWidget(buildListening());
  // Has the same stretch as the drop zone. refresh() shows exactly one of the two, so the spare
  // height always has one taker and the bar stays at the bottom.
  filler_ = new QWidget(&column());
  filler_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  parts->addWidget(filler_, 1);
  status_ = new ToolStatusLine(true, &column());
  parts->addWidget(status_);

  auto* bar = new ToolBottomBar(*this, &column());
  auto* length = new QWidget(bar);
  length->setFixedWidth(kCodecLengthWidth);
  auto* lengthLine = new QHBoxLayout(length);
  lengthLine->setContentsMargins(0, 0, 0, 0);
  lengthLine->setSpacing(6);
  QLabel* lengthTitle = styledLabel(QStringLiteral("cc_length"), pointFont(11), QStringLiteral("textPrimary"), length);
  lengthLine->addWidget(lengthTitle);
  length_ = new QComboBox(length);
  length_->setObjectName(QStringLiteral("lengthPicker"));
  length_->setFont(pointFont(11));
  // The entries start without text and carry only their seconds as data; the language callback
  // below names them.
  for (size_t i = 0; i < kLengths.size(); ++i) length_->addItem(QString(), kLengths[i]);
  // activated comes only from a choice by the user, not from setCurrentIndex(), so refresh() can
  // set the box without calling setMaxSeconds() again.
  connect(length_, &QComboBox::activated, this,
          [this](int index) { model_->setMaxSeconds(length_->itemData(index).toDouble()); });
  lengthLine->addWidget(length_, 1);
  bar->leading()->addWidget(length);
  QPushButton* pick = bar->addButton(QStringLiteral("cc_pick"));
  pick->setObjectName(QStringLiteral("pickSource"));
  connect(pick, &QPushButton::clicked, this, [this] { pickSource(); });
  run_ = bar->addButton(QStringLiteral("cc_run"), QKeySequence(Qt::CTRL | Qt::Key_R), true);
  connect(run_, &QPushButton::clicked, this, [this] { model_->runCheck(); });
  clear_ = bar->addButton(QStringLiteral("cc_clear"));
  connect(clear_, &QPushButton::clicked, this, [this] { model_->clearAll(); });
  parts->addWidget(bar);

  followLanguage(*this, [this, lengthTitle] {
    lengthTitle->setText(talvenLocalized(QStringLiteral("cc_length")));
    for (size_t i = 0; i < kLengthKeys.size(); ++i)
      length_->setItemText(int(i), talvenLocalized(QLatin1String(kLengthKeys[i])));
    blind_->setText(talvenLocalized(QStringLiteral("cc_blind")));
    // The play button belongs to the listening panel and is reached by its object name; if no
    // button has that name, no tooltip is set.
    if (auto* play = listen_->findChild<QPushButton*>(QStringLiteral("abPlay")))
      play->setToolTip(talvenLocalized(QStringLiteral("cc_play_help")));
  });
  addKeys();
  connect(model_, &CodecCheckModel::changed, this, [this] { refresh(); });
  // Rows are drawn for the theme and language of the moment.
  keepStyled(*this, [this] {
    // Emptying the copy makes fillResults() see a difference and build the rows again. Without
    // this, unchanged results would keep rows in the old colours and language.
    resultsShown_.clear();
    refresh();
  });
}

// Makes one tile per preset and files it in tiles_ under the preset's id. A click only toggles the
// preset in the model; the tile's chosen look follows when refresh() compares tiles_ with the
// model's chosen set.
QWidget* CodecCheckView::buildPresetRow() {
  presetRow_ = new QScrollArea(&column());
  presetRow_->setObjectName(QStringLiteral("presetRow"));
  presetRow_->setFrameShape(QFrame::NoFrame);
  presetRow_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  presetRow_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  presetRow_->setWidgetResizable(true);
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 2, 0, 2);
  row->setSpacing(6);
  for (const TLVCodecPreset& preset : codecPresets()) {
    auto* tile = new CodecPresetTile(preset, content);
    // The id is copied into the callback, which runs long after the loop's reference is gone.
    connect(tile, &QAbstractButton::clicked, this, [this, id = preset.id] { model_->togglePreset(id); });
    tiles_[preset.id] = tile;
    row->addWidget(tile);
  }
  row->addStretch(1);
  presetRow_->setWidget(content);
  // Taken after the last tile is added, since the hint depends on the tiles. With both scroll bars
  // off, no height has to be reserved for one.
  presetRow_->setFixedHeight(content->sizeHint().height());
  keepStyled(*presetRow_, [this, content] {
    QPalette palette = presetRow_->palette();
    palette.setColor(QPalette::Window, themeColor(QStringLiteral("base")));
    presetRow_->setPalette(palette);
    presetRow_->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget() switches this property on for its widget, so it has to be switched
    // off again after that call.
    content->setAutoFillBackground(false);
  });
  return presetRow_;
}

QWidget* CodecCheckView::buildResults() {
  results_ = new QWidget(&column());
  results_->setObjectName(QStringLiteral("results"));
  std::vector<ToolTableColumn> columns;
  for (const CodecCheckColumn& each : codecCheckColumns)
    columns.push_back({QLatin1String(each.key), double(each.width), each.trailing ? Qt::AlignRight : Qt::AlignLeft});
  list_ = toolResultTable(*results_, std::move(columns), 3, QStringLiteral("resultList"));
  list_->setMinimumHeight(kListMinimumHeight);
  // Passes the chosen row's preset id to the model. An empty selection is ignored, so losing the
  // selection in the list leaves the model's choice as it was.
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
    const QList<QListWidgetItem*> chosen = list_->selectedItems();
    if (!chosen.isEmpty()) model_->setSelected(chosen.front()->data(kCodecIdRole).toString().toStdString());
  });
  return results_;
}

// Puts the A/B panel above the blind-test row. The panel gets two rules from here: which slot a
// button plays, and what name it shows.
QWidget* CodecCheckView::buildListening() {
  listening_ = new QWidget(&column());
  listening_->setObjectName(QStringLiteral("listening"));
  auto* column = new QVBoxLayout(listening_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  listen_ = new ABListenPanel(model_->player(), *this, {11, kSlotInset, QString(), QStringLiteral("cc_pick_row")}, {},
                              listening_);
  blind_ = new QCheckBox(listen_);
  blind_->setObjectName(QStringLiteral("cc_blind"));
  blind_->setFont(pointFont(11));
  blind_->setToolTip(QStringLiteral("B"));
  keepStyled(*blind_, [this] { setTextColour(blind_, themeColor(QStringLiteral("textPrimary"))); });
  // toggled also fires when code changes the box. That lets the B key work through toggle(), and
  // it is why showBlind() blocks the signal while it sets the box.
  connect(blind_, &QCheckBox::toggled, this, [this](bool on) { model_->setBlind(on); });
  listen_->addTitleItem(blind_);
  listen_->setSlotRules({[this](int button) { return model_->slotOfButton(button); },
                         [this](int button, const QString& name) {
                           // In the blind test the first two buttons show the letters A and B in
                           // place of the version names, which would give the answer away. Buttons
                           // from index 2 on keep their names.
                           if (!model_->blind() || button > 1) return name;
                           return talvenLocalizedFormat(QStringLiteral("cc_blind_slot"),
                                                        {button == 0 ? QStringLiteral("A") : QStringLiteral("B")});
                         }});
  column->addWidget(listen_);
  column->addWidget(buildBlindRow());
  // Whether the blind row shows depends on the player's names too, and those have a signal of
  // their own besides the model's changed.
  connect(&model_->player(), &TALVENABPlayer::namesChanged, this, [this] { showBlind(); });
  return listening_;
}

// Builds the question, the two answer buttons, the score and the message. Index 0 stands for A and
// 1 for B, the same numbers that the arrow keys in addKeys() pass to answerBlind().
QWidget* CodecCheckView::buildBlindRow() {
  blindRow_ = new QWidget(listening_);
  blindRow_->setObjectName(QStringLiteral("blindRow"));
  auto* row = new QHBoxLayout(blindRow_);
  row->setContentsMargins(0, 2, 0, 0);
  row->setSpacing(10);
  QLabel* ask = styledLabel(QStringLiteral("cc_blind_ask"), pointFont(11), QStringLiteral("textPrimary"), blindRow_);
  row->addWidget(ask);
  const std::array<std::pair<QString, QString>, 2> letters{{{QStringLiteral("A"), QStringLiteral("←")},
                                                            {QStringLiteral("B"), QStringLiteral("→")}}};
  for (int index = 0; index < 2; ++index) {
    auto* answer = new QPushButton(letters[size_t(index)].first, blindRow_);
    answer->setObjectName(QStringLiteral("answer") + letters[size_t(index)].first);
    answer->setFont(pointFont(11));
    answer->setToolTip(letters[size_t(index)].second);
    connect(answer, &QPushButton::clicked, this, [this, index] { model_->answerBlind(index); });
    row->addWidget(answer);
  }
  row->addStretch(1);
  score_ = new QLabel(blindRow_);
  score_->setObjectName(QStringLiteral("blindScore"));
  score_->setFont(monospacedFont(11));
  row->addWidget(score_);
  blindMsg_ = styledLabel(QStringLiteral("blindMessage"), pointFont(11), QStringLiteral("accent"), blindRow_);
  row->addWidget(blindMsg_);
  followLanguage(*blindRow_, [ask] { ask->setText(talvenLocalized(QStringLiteral("cc_blind_ask"))); });
  return blindRow_;
}

void CodecCheckView::addKeys() {
  auto* keys = new ToolPaneKeys(*this, ToolPaneKeys::Reach::focusInside);
  // A QPointer turns null once the view is destroyed, so each condition below tests it before it
  // reads a member.
  const QPointer<CodecCheckView> self(this);
  // B is the blind switch's key while the switch shows; the arrows answer only
  // in the blind test, and otherwise move through the result list.
  keys->add(
      QKeySequence(Qt::Key_B), [self] { self->blind_->toggle(); }, {},
      [self] { return self && self->listen_->listening(); });
  // The position in this array is the answer: Left is 0 for A, Right is 1 for B.
  const std::array<Qt::Key, 2> answers{Qt::Key_Left, Qt::Key_Right};
  for (int index = 0; index < int(answers.size()); ++index)
    keys->add(
        QKeySequence(answers[size_t(index)]), [self, index] { self->model_->answerBlind(index); }, {},
        [self] { return self && self->model_->blind() && self->listen_->listening(); });
}

void CodecCheckView::takeSource(const QUrl& url) { model_->acceptSource(url); }

// Sets the pane from the model's present state without asking what changed, so it can run at any
// time and any number of times.
void CodecCheckView::refresh() {
  const CodecCheckModel& m = *model_;
  const bool source = !m.url().isEmpty();
  sourceName_->setVisible(source);
  if (source) showToolSourceName(*sourceName_, m.url());
  dropZone_->setVisible(!source);
  presetRow_->setVisible(source);
  for (const auto& [id, tile] : tiles_) tile->showChosen(m.chosen().contains(id));
  // Results count only together with a source; the table and the listening block appear and vanish
  // as a pair.
  const bool results = source && !m.results().empty();
  results_->setVisible(results);
  listening_->setVisible(results);
  // The parts keep to the top; the room below them stays free.
  filler_->setVisible(source);
  fillResults();
  showBlind();
  status_->showJob(m.busy(), m.prog());
  {
    const QSignalBlocker quiet(length_);
    const auto at = std::ranges::find(kLengths, m.maxSeconds());
    // Comparing doubles exactly works for lengths picked in the box, as they come from this same
    // table: 0 is found at index 2. A length that is not in the table is shown as index 1, the 60
    // second entry, while the model keeps its own value.
    length_->setCurrentIndex(at == kLengths.end() ? 1 : int(at - kLengths.begin()));
  }
  run_->setEnabled(m.canRun());
  clear_->setEnabled(source);
}

// Brings the list in line with the model in two steps: rows are rebuilt only when the results
// differ from those last drawn, but the selection is set each time, because it can change while
// the results stay the same.
void CodecCheckView::fillResults() {
  // Clearing the list and selecting items would emit itemSelectionChanged and write a passing
  // selection into the model.
  const QSignalBlocker quiet(list_);
  if (model_->results() != resultsShown_) {
    resultsShown_ = model_->results();
    list_->clear();
    for (const TLVCodecResult& r : resultsShown_) {
      auto* item = new QListWidgetItem(list_);
      item->setData(kCodecIdRole, qs(r.presetID));
      QWidget* row = codecResultRow(r);
      // An item does not take its height from the widget set on it, so the row's own size hint is
      // passed on.
      item->setSizeHint(row->sizeHint());
      list_->setItemWidget(item, row);
    }
  }
  for (int i = 0; i < list_->count(); ++i) {
    QListWidgetItem* item = list_->item(i);
    const bool selected = item->data(kCodecIdRole).toString().toStdString() == model_->selected();
    item->setSelected(selected);
    // Moves the current item along with the selection, so that the arrow keys go on from this row.
    // NoUpdate leaves the selection itself alone.
    if (selected) list_->setCurrentItem(item, QItemSelectionModel::NoUpdate);
  }
}

// Called from refresh() and also directly when the player's names change, so it reads all it needs
// from the model.
void CodecCheckView::showBlind() {
  const CodecCheckModel& m = *model_;
  {
    const QSignalBlocker quiet(blind_);
    blind_->setChecked(m.blind());
  }
  // Both the slot and the name of a button depend on the mode and the letter map, so the buttons
  // are refreshed when either one differs from what was last shown.
  if (m.blind() != blindShown_ || m.blindMap() != mapShown_) {
    blindShown_ = m.blind();
    mapShown_ = m.blindMap();
    listen_->refreshSlots();
  }
  blindRow_->setVisible(m.blind() && !m.player().names().isEmpty());
  // The score stays hidden until the first answer has been given.
  score_->setVisible(m.blindTries() >= 1);
  score_->setText(talvenLocalizedFormat(QStringLiteral("cc_blind_score"), {m.blindHits(), m.blindTries()}));
  setTextColour(score_, themeColor(codecBlindScoreGood(m.blindHits(), m.blindTries()) ? QStringLiteral("ok")
                                                                                       : QStringLiteral("textDim")));
  blindMsg_->setVisible(!m.blindMsg().isEmpty());
  blindMsg_->setText(m.blindMsg());
}
