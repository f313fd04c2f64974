/*
 * Joins the null test's widgets to its model in a loop that runs one way. User input goes to the
 * model's setters, the model emits changed, and refresh then reads the whole state back into the
 * widgets; no handler here updates the pane directly. The result area, badge and lift show only
 * for a test that ended without error. The view also stops the model's player when it is hidden by
 * the program or destroyed, so the model must outlive the view.
 */
#include "tools/filetools/null_test_view.h"

#include "analysis/ab_player.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "core/number_text.h"
#include "tools/common/ab_listen_panel.h"
#include "tools/common/severity.h"
#include "tools/common/stepped_slider.h"
#include "tools/common/tool_bottom_bar.h"
#include "tools/common/tool_file_pane.h"
#include "tools/common/tool_pane_parts.h"
#include "tools/common/tool_report_save.h"
#include "tools/filetools/null_test_model.h"
#include "tools/filetools/null_test_report.h"
#include "tools/filetools/null_test_result_parts.h"
#include "tools/filetools/null_test_rules.h"
#include "tools/filetools/null_test_slot.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace {

// From 0 to 80 dB in steps of 5 gives 17 positions; the model's initial lift of 40 is one of them.
constexpr double kLiftLowestDB = 0;
constexpr double kLiftHighestDB = 80;
constexpr double kLiftStepDB = 5;

QLabel* dimText(const QString& key, int points, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(key);
  label->setFont(pointFont(points));
  // The key is captured by value, since the text may be set again long after this call has
  // returned.
  followLanguage(*label, [label, key] { label->setText(talvenLocalized(key)); });
  keepStyled(*label, [label] { setTextColour(label, themeColor(QStringLiteral("textDim"))); });
  return label;
}

QCheckBox* nullTestSwitchBox(const QString& key, QWidget* parent) {
  auto* box = new QCheckBox(parent);
  box->setObjectName(key);
  box->setFont(pointFont(11));
  followLanguage(*box, [box, key] { box->setText(talvenLocalized(key)); });
  keepStyled(*box, [box] { setTextColour(box, themeColor(QStringLiteral("textPrimary"))); });
  return box;
}

}  // namespace

NullTestView::NullTestView(NullTestModel& model, QWidget* parent)
    : ToolFileListPane(QStringLiteral("null"), QStringLiteral("nt"), parent),
      model_(&model) {
  badge_ = new NullVerdictBadge(&header());
  header().trailing()->addWidget(badge_, 0, Qt::AlignTop);

  auto* files = new QHBoxLayout;
  files->setSpacing(10);
  slotA_ = new NullTestSlot(QStringLiteral("A"), this);
  slotB_ = new NullTestSlot(QStringLiteral("B"), this);
  files->addWidget(slotA_, 1);
  files->addWidget(new ToolSymbolLabel(QStringLiteral("plusminus"), 14, toolRole(QStringLiteral("textDim")), this));
  files->addWidget(slotB_, 1);
  parts()->addLayout(files);
  // The slot is not updated here: the model's changed signal leads to refresh, which shows the new
  // file.
  connect(slotA_, &NullTestSlot::chosen, this, [this](const QUrl& file) { model_->setURLA(file); });
  connect(slotB_, &NullTestSlot::chosen, this, [this](const QUrl& file) { model_->setURLB(file); });

  parts()->addWidget(buildSettings());
  parts()->addWidget(buildResult());
  error_ = new ToolErrorBanner(this);
  error_->setObjectName(QStringLiteral("errorRow"));
  parts()->addWidget(error_);
  status_ = addStatusLine(false);
  parts()->addStretch(1);

  ToolBottomBar* bar = addBar();
  clear_ = bar->addButton(QStringLiteral("cc_clear"));
  connect(clear_, &QPushButton::clicked, this, [this] { model_->clear(); });
  json_ = bar->addButton(QStringLiteral("sd_json"), QKeySequence(Qt::CTRL | Qt::Key_S));
  connect(json_, &QPushButton::clicked, this, [this] { saveReport(); });
  run_ = bar->addButton(QStringLiteral("cc_run"), QKeySequence(Qt::CTRL | Qt::Key_R), true);
  connect(run_, &QPushButton::clicked, this, [this] { model_->startRun(); });

  connect(model_, &NullTestModel::changed, this, [this] { refresh(); });
  // Registered last, because refresh touches the widgets built above and all of them must exist
  // before it can run.
  keepStyled(*this, [this] { refresh(); });
}

// Needed besides hideEvent: once this destructor has finished, the base classes no longer reach
// this class's hideEvent, so a hide during teardown would leave the player running.
NullTestView::~NullTestView() { model_->player().stop(); }

QWidget* NullTestView::buildSettings() {
  auto* card = new ToolCard(toolRole(QStringLiteral("surface")), toolRole(QStringLiteral("line")), this);
  card->setObjectName(QStringLiteral("settingsCard"));
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(11, 11, 11, 11);
  row->setSpacing(16);
  matchGain_ = nullTestSwitchBox(QStringLiteral("nt_match_gain"), card);
  // toggled also fires when the program changes the box, which is why refresh blocks the signals
  // while it sets the state.
  connect(matchGain_, &QCheckBox::toggled, this, [this](bool on) { model_->setMatchGain(on); });
  row->addWidget(matchGain_);
  matchPol_ = nullTestSwitchBox(QStringLiteral("nt_match_pol"), card);
  connect(matchPol_, &QCheckBox::toggled, this, [this](bool on) { model_->setMatchPol(on); });
  row->addWidget(matchPol_);
  row->addStretch(1);

  lift_ = new QWidget(card);
  lift_->setObjectName(QStringLiteral("lift"));
  auto* lift = new QHBoxLayout(lift_);
  lift->setContentsMargins(0, 0, 0, 0);
  lift->setSpacing(8);
  lift->addWidget(dimText(QStringLiteral("nt_lift"), 10, lift_));
  liftSlider_ = new SteppedSlider(kLiftLowestDB, kLiftHighestDB, kLiftStepDB,
                                  [this](double db) { model_->setLift(db); }, lift_);
  liftSlider_->setObjectName(QStringLiteral("liftSlider"));
  liftSlider_->setFixedWidth(130);
  lift->addWidget(liftSlider_);
  liftValue_ = new QLabel(lift_);
  liftValue_->setObjectName(QStringLiteral("liftValue"));
  liftValue_->setFont(monospacedFont(10));
  // A fixed width keeps the row from shifting as the text goes from "+5 dB" to "+80 dB".
  liftValue_->setFixedWidth(52);
  keepStyled(*liftValue_, [this] { setTextColour(liftValue_, themeColor(QStringLiteral("textDim"))); });
  lift->addWidget(liftValue_);
  row->addWidget(lift_);
  return card;
}

QWidget* NullTestView::buildResult() {
  auto* result = result_ = new QWidget(this);
  result->setObjectName(QStringLiteral("result"));
  auto* column = new QVBoxLayout(result);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  tiles_ = new QWidget(result);
  tiles_->setObjectName(QStringLiteral("tiles"));
  auto* tiles = new QHBoxLayout(tiles_);
  tiles->setContentsMargins(0, 0, 0, 0);
  tiles->setSpacing(8);
  // An empty result serves only to get the label keys in their order. refresh later pairs tiles
  // and measures by the same index, so tile_ must not hold more entries than this array.
  const std::array<NullTestMeasure, 5> measures = nullTestMeasures({});
  for (size_t i = 0; i < tile_.size(); ++i) {
    tile_[i] = new NullMeasureTile(measures[i].labelKey, tiles_);
    tiles->addWidget(tile_[i], 1);
  }
  column->addWidget(tiles_);

  listening_ = new QWidget(result);
  listening_->setObjectName(QStringLiteral("listening"));
  auto* listening = new QVBoxLayout(listening_);
  listening->setContentsMargins(0, 0, 0, 0);
  listening->setSpacing(8);
  listen_ = new ABListenPanel(model_->player(), *this, {11, 8, QString(), QStringLiteral("nt_preparing")}, {},
                              listening_);
  listening->addWidget(listen_);
  worstRow_ = new QWidget(listening_);
  worstRow_->setObjectName(QStringLiteral("worstRow"));
  worstButtons_ = new QHBoxLayout(worstRow_);
  worstButtons_->setContentsMargins(0, 0, 0, 0);
  worstButtons_->setSpacing(8);
  worstButtons_->addWidget(dimText(QStringLiteral("nt_worst"), 10, worstRow_));
  worstButtons_->addStretch(1);
  listening->addWidget(worstRow_);
  column->addWidget(listening_);
  return result;
}

void NullTestView::refresh() {
  const NullTestModel& m = *model_;
  const TLVNullResult& res = m.res();
  // False while a test runs, after a clear and after a failed test, so old figures are hidden as
  // soon as a new test starts.
  const bool result = m.done() && res.err.empty();

  badge_->setVisible(result);
  // The verdict text does not look at the error itself: a failed run would read as "different", so
  // it is asked for only when there is a result.
  if (result) badge_->showVerdict(nullTestVerdict(res), nullTestVerdictText(res));
  slotA_->showFile(m.urlA());
  slotB_->showFile(m.urlB());
  {
    // Without the blockers, setChecked would emit toggled and call the model's setters from inside
    // the handling of its own change. The braces end the blocking right after the two boxes are
    // set.
    const QSignalBlocker quietGain(matchGain_);
    const QSignalBlocker quietPol(matchPol_);
    matchGain_->setChecked(m.matchGain());
    matchPol_->setChecked(m.matchPol());
  }
  lift_->setVisible(result);
  liftSlider_->showValue(m.lift());
  liftValue_->setText(nullTestLiftText(m.lift()));

  result_->setVisible(result);
  if (result) {
    const std::array<NullTestMeasure, 5> measures = nullTestMeasures(res);
    for (size_t i = 0; i < tile_.size(); ++i) tile_[i]->showMeasure(measures[i]);
  }
  fillWorst();
  // Also while a new test runs, the last error stays.
  error_->setVisible(!res.err.empty());
  error_->setText(QString::fromStdString(res.err));
  status_->showJob(m.busy(), 0);

  clear_->setEnabled(!m.urlA().isEmpty() || !m.urlB().isEmpty());
  json_->setEnabled(result);
  // Only the button waits for a running test. Choosing a file or flipping a switch stays possible
  // and starts a newer test, whose result replaces the older one's.
  run_->setEnabled(!m.urlA().isEmpty() && !m.urlB().isEmpty() && m.busy().isEmpty());
}

void NullTestView::fillWorst() {
  const std::vector<TLVNullSpot>& worst = model_->res().worst;
  worstRow_->setVisible(!worst.empty());
  // refresh runs on each model change, such as a move of the lift slider; the buttons are rebuilt
  // only when the spots differ from the copy kept here.
  if (worst == worstShown_) return;
  worstShown_ = worst;
  // The label first and the room last stay; the spots between them are made anew.
  while (worstButtons_->count() > 2) {
    // Taking an item shifts the rest down, so index 1 is the next spot each time. The layout gives
    // up the item but does not delete its button, so both are deleted here.
    QLayoutItem* item = worstButtons_->takeAt(1);
    delete item->widget();
    delete item;
  }
  for (size_t i = 0; i < worst.size(); ++i) {
    auto* spot = new QPushButton(QString::fromStdString(formatC("%.1fs", worst[i].t)), worstRow_);
    spot->setObjectName(QStringLiteral("spot%1").arg(i + 1));
    spot->setFlat(true);
    spot->setCursor(Qt::PointingHandCursor);
    spot->setFont(monospacedFont(10));
    // A link: as wide as its text.
    spot->setFixedWidth(spot->fontMetrics().horizontalAdvance(spot->text()) + 12);
    keepStyled(*spot, [spot] { setTextColour(spot, themeColor(QStringLiteral("accent"))); });
    // The button shows the spot's own time but seeks 0.2 s earlier: a spot at 12.5 s plays from
    // 12.3 s, one at 0.1 s from 0. The time is captured by value, so a later change of the model's
    // list cannot affect it.
    const double from = nullTestSpotSeconds(worst[i].t);
    connect(spot, &QPushButton::clicked, this, [this, from] { model_->player().seek(from); });
    // Spot 0 goes to index 1, right after the label, and pushes the stretch along so that it stays
    // last.
    worstButtons_->insertWidget(int(i) + 1, spot);
  }
}

void NullTestView::saveReport() {
  // The same condition that enables the JSON button in refresh; keep the two in step.
  if (!model_->done() || !model_->res().err.empty()) return;
  // The report writer logs a failed write; the pane shows nothing after saving.
  saveToolReport(QStringLiteral("talven_nulltest.json"), [this] { return model_->report(); });
}

// Hiding by the program, as when another pane takes its place, is not spontaneous and stops
// playback. The event goes on to the base in both cases.
void NullTestView::hideEvent(QHideEvent* event) {
  // The window going to the task bar is no leaving of the pane.
  if (!event->spontaneous()) model_->player().stop();
  ToolPane::hideEvent(event);
}
