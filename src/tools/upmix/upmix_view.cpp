/*
 * Lays out every part of the pane once and afterwards only shows, hides and fills them according
 * to the model. Pickers, buttons and a newly taken source call the model; its changed signal leads
 * to refresh(), which reads the whole state back. The pane keeps no copy of settings or results,
 * so a change made elsewhere in the model appears the same way as one made here. All parts must
 * exist before refresh() first runs.
 */
#include "tools/upmix/upmix_view.h"

#include "analysis/ab_player.h"
#include "app/job_bar.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/dialogs.h"
#include "core/localized_text.h"
#include "core/speaker_layout.h"
#include "tools/common/ab_listen_panel.h"
#include "tools/common/tool_pane.h"
#include "tools/common/tool_report_save.h"
#include "tools/upmix/upmix_model.h"
#include "tools/upmix/upmix_result_cards.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace {

constexpr int kUpmixColumnMaximumWidth = 980;

// A picker under its caption.
QWidget* upmixCaptioned(const QString& captionKey, QComboBox* picker, int width, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(3);
  column->addWidget(toolLabel(captionKey, box));
  // The pickers are created without a parent, and this hands them to the box, which then owns
  // them.
  picker->setParent(box);
  picker->setFixedWidth(width);
  column->addWidget(picker);
  return box;
}

void chooseTag(QComboBox& picker, const QVariant& tag) {
  // findData() gives -1 for an unknown tag, and the picker then keeps its selection.
  // setCurrentIndex() does not emit activated, the signal the pickers are wired to, so following
  // the model never writes back to it.
  const int index = picker.findData(tag);
  if (index >= 0 && index != picker.currentIndex()) picker.setCurrentIndex(index);
}

}  // namespace

// The base class is constructed before model_ is set, so the player is taken from the parameter.
// The view stores a plain pointer and never deletes the model.
UpmixView::UpmixView(UpmixModel& model, QWidget* parent)
    : ToolFilePane(QStringLiteral("upmix"), QStringLiteral("up"), {.columnWidth = kUpmixColumnMaximumWidth},
                   model.player(), parent),
      model_(&model) {
  QVBoxLayout* parts = column().parts();
  parts->addWidget(header());
  dropZone_ = makeDropZone(QStringLiteral("arrow.up.left.and.arrow.down.right"));
  parts->addWidget(dropZone_);
  parts->addWidget(settingsCard());
  ready_ = toolReadyNote(QStringLiteral("up_ready"), &column());
  parts->addWidget(ready_);
  shares_ = new UpmixSharesCard(&column());
  parts->addWidget(shares_);
  meters_ = new UpmixMeterRow(&column());
  parts->addWidget(meters_);
  // The panel gets a callback rather than the model, so preparing the audio stays the model's
  // work.
  listen_ = new ABListenPanel(player(), *this, {11, 8, QStringLiteral("up_listen_hint"), {}},
                              [this] { model_->prepareListening(); }, &column());
  parts->addWidget(listen_);
  error_ = new ToolErrorBanner(&column());
  parts->addWidget(error_);
  jobBar_ = new TALVENJobBar(&column());
  parts->addWidget(jobBar_);
  // The callbacks are, in order, clear, save the report, write the file and run.
  parts->addWidget(makeActionRow(QStringLiteral("up_write"), {[this] { model_->clear(); }, [this] { saveReport(); },
                                                               [this] { writeUpmix(); }, [this] { model_->run(); }}));

  // Hooked up last, because refresh() uses every part created above without checking for null.
  // Naming this as the context ends the connection when the view is destroyed.
  connect(model_, &UpmixModel::changed, this, [this] { refresh(); });
  keepStyled(*this, [this] { refresh(); });
}

QWidget* UpmixView::header() {
  auto* top = new ToolPaneHeader(QStringLiteral("up_title"), QStringLiteral("up_sub"), &column());
  fileName_ = toolSourceName(QStringLiteral("upmixFile"), top);
  top->trailing()->addWidget(fileName_, 0, Qt::AlignTop);
  return top;
}

QWidget* UpmixView::settingsCard() {
  auto* card = new ToolCard(toolRole(QStringLiteral("surface")), toolRole(QStringLiteral("line")), &column());
  card->setObjectName(QStringLiteral("settingsCard"));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(10);
  auto* pickers = new QHBoxLayout;
  pickers->setSpacing(16);

  layoutPicker_ = new QComboBox;
  layoutPicker_->setObjectName(QStringLiteral("up_layout"));
  // Each entry shows the display name but carries the layout key as its data, and the key is what
  // goes to the model.
  for (const std::string& key : upmixLayoutKeys())
    layoutPicker_->addItem(QString::fromStdString(layoutDisplayName(key)), QString::fromStdString(key));
  // activated fires for a choice made by the user, not for a change made in code, so only real
  // choices reach the model.
  connect(layoutPicker_, &QComboBox::activated, this,
          [this](int index) { model_->setLayout(layoutPicker_->itemData(index).toString().toStdString()); });
  pickers->addWidget(upmixCaptioned(QStringLiteral("up_layout"), layoutPicker_, 180, card));

  modelPicker_ = new QComboBox;
  modelPicker_->setObjectName(QStringLiteral("up_model"));
  connect(modelPicker_, &QComboBox::activated, this,
          [this](int index) { model_->setModelID(modelPicker_->itemData(index).toString().toStdString()); });
  // The names follow the language.
  followLanguage(*modelPicker_, [this] {
    // Clearing and refilling moves the current index, and the blocker keeps the picker from
    // announcing those passing selections.
    const QSignalBlocker quiet(modelPicker_);
    modelPicker_->clear();
    for (const TLVUpmixModel& m : TLVUpmixModel::builtIns())
      modelPicker_->addItem(QString::fromStdString(m.name), QString::fromStdString(m.id));
    // After the refill the first entry is current, so the model's own choice has to be selected
    // again.
    chooseTag(*modelPicker_, QString::fromStdString(model_->modelID()));
  });
  pickers->addWidget(upmixCaptioned(QStringLiteral("up_model"), modelPicker_, 160, card));

  bitsPicker_ = new QComboBox;
  bitsPicker_->setObjectName(QStringLiteral("dp_bits"));
  bitsPicker_->addItem(QStringLiteral("16"), 16);
  bitsPicker_->addItem(QStringLiteral("24"), 24);
  // The label says "32f", but the model receives the number 32.
  bitsPicker_->addItem(QStringLiteral("32f"), 32);
  connect(bitsPicker_, &QComboBox::activated, this,
          [this](int index) { model_->setBits(bitsPicker_->itemData(index).toInt()); });
  pickers->addWidget(upmixCaptioned(QStringLiteral("dp_bits"), bitsPicker_, 80, card));
  pickers->addStretch(1);
  column->addLayout(pickers);

  note_ = new QLabel(card);
  note_->setObjectName(QStringLiteral("upmixNote"));
  note_->setFont(pointFont(11));
  note_->setWordWrap(true);
  keepStyled(*note_, [this] { setTextColour(note_, themeColor(QStringLiteral("textDim"))); });
  column->addWidget(note_);
  settings_ = card;
  return card;
}

// Safe to repeat at any time in the sense that it derives everything afresh from the model and
// changes nothing there.
void UpmixView::refresh() {
  const UpmixModel& model = *model_;
  const bool source = !model.url().isEmpty();
  const TLVUpmixResult& res = model.res();
  const bool failed = !res.err.empty();
  const bool idle = model.busy().isEmpty();
  // An error outranks a finished run: with done() true and an error text set, the cards stay
  // hidden and the banner shows.
  const bool results = source && model.done() && !failed;

  fileName_->setVisible(source);
  if (source) showToolSourceName(*fileName_, model.url());
  dropZone_->setVisible(!source);
  settings_->setVisible(source);
  // The pickers are matched to the model on each pass, so a setting changed outside this pane
  // shows here too.
  chooseTag(*layoutPicker_, QString::fromStdString(model.layout()));
  chooseTag(*modelPicker_, QString::fromStdString(model.modelID()));
  chooseTag(*bitsPicker_, model.bits());
  note_->setText(QString::fromStdString(TLVUpmixModel::byID(model.modelID()).note));
  // The note needs a source with no result, no error and no running job, so it never appears
  // beside the cards, the banner or the job bar.
  ready_->setVisible(source && !model.done() && !failed && idle);
  shares_->setVisible(results);
  meters_->setVisible(results);
  listen_->setVisible(results);
  // The cards are filled only when they are shown; while hidden they keep the values of the last
  // result.
  if (results) {
    shares_->showResult(res);
    meters_->showResult(res);
  }
  error_->setVisible(source && failed);
  // Set even while the banner is hidden, so an old message does not linger in it once the error is
  // gone.
  error_->setText(QString::fromStdString(res.err));
  jobBar_->setVisible(!idle);
  jobBar_->setJob(model.busy(), model.prog(), QString());
  enableActions(source, model.done(), !model.out().empty(), idle);
}

void UpmixView::saveReport() {
  // This method is public, so it checks for a source itself instead of relying on the button's
  // state.
  if (model_->url().isEmpty()) return;
  saveToolReport(QStringLiteral("talven_upmix.json"), [this] { return model_->report(); });
}

void UpmixView::writeUpmix() {
  // Writing needs a produced output as well as a source; without either no dialog opens.
  if (model_->url().isEmpty() || model_->out().empty()) return;
  TALVENFilePanel panel;
  panel.nameFilters = {QStringLiteral("*.wav")};
  panel.proposedName = upmixFileName(model_->url(), model_->layout());
  panel.defaultSuffix = QStringLiteral("wav");
  panel.message = talvenLocalized(QStringLiteral("up_write"));
  const std::optional<QString> path = talvenDialogs().chooseFileToSave(panel);
  // A cancelled dialog gives no path, and an empty path is treated alike: nothing is written.
  if (path && !path->isEmpty()) model_->write(*path);
}

// Only the model is told; the pane itself changes when the model reports back.
void UpmixView::takeSource(const QUrl& url) { model_->setSource(url); }
