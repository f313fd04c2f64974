/*
 * Builds the controls of the batch conversion once and then keeps them in step with the model. A
 * click or pick calls a setter or action of the model, the model's signals lead to refresh(), and
 * refresh() writes the model's state back into the widgets. The pane holds widget pointers but no
 * settings, so all parts have to be built before the first refresh. The scroll view feeds drops to
 * the same model, and the pane learns of them by the same signal.
 */
#include "syscheck/convert_pane.h"

#include "app/job_bar.h"
#include "app/theme_manager.h"
#include "app/tool_pane_keys.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "core/open_hooks.h"
#include "export/transform_styles.h"
#include "export/transform_view.h"
#include "inspector/inspector_rows.h"
#include "stems/file_name_sort.h"
#include "syscheck/convert_hub_model.h"
#include "syscheck/convert_results.h"
#include "tools/common/pick_audio_file.h"
#include "tools/common/severity.h"
#include "tools/common/tool_pane_parts.h"
#include "tools/common/tool_symbols.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The two "Most" widths are upper limits, while the picker widths are set as fixed sizes. All are
// in Qt's device-independent pixels.
constexpr int kHeaderSourceWidthMost = 320;
constexpr int kModePickerWidth = 260;
constexpr int kRatePickerWidth = 120;
constexpr int kFormatPickerWidth = 130;
constexpr int kDitherPickerWidth = 150;
constexpr int kJobBarWidthMost = 420;
constexpr int kRunSymbolSize = 13;
// The window the test link asks for; the application registers none by that id.
const QString kTestWindowID = QStringLiteral("convertTest");

// Gives a plain string for the moment of the call; a widget that should follow a change of
// language has to ask again.
QString paneText(const char* key) { return talvenLocalized(QLatin1String(key)); }

// The layout has no parent yet; the caller's addLayout() or setLayout() takes ownership of it.
QHBoxLayout* paneRow(int spacing) {
  auto* layout = new QHBoxLayout;
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

// The label stays empty until refresh() fills it, and gets its parent from the layout it is added
// to.
MiddleElidedLabel* paneMonoLine(const char* name, int points) {
  auto* label = new MiddleElidedLabel;
  label->setObjectName(QLatin1String(name));
  label->setFont(monospacedFont(points));
  return label;
}

// A button drawn as a link: flat, in "accent".
QPushButton* paneLink(const char* key, int points) {
  auto* button = new QPushButton;
  button->setObjectName(QLatin1String(key));
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setFont(pointFont(points));
  // The key is captured as a bare pointer and read again at each restyling, so it must outlive the
  // button. The callers pass string literals.
  keepStyled(*button, [button, key] {
    button->setText(paneText(key));
    setTextColour(button, themeColor(QStringLiteral("accent")));
  });
  return button;
}

// A labelled field: the key's label over the control, 4 apart.
QWidget* paneField(const char* key, QWidget* control) {
  auto* field = new QWidget;
  auto* column = new QVBoxLayout(field);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(toolLabel(QLatin1String(key), field));
  // Aligned left so that the control keeps its own width instead of being stretched across the
  // column.
  column->addWidget(control, 0, Qt::AlignLeft);
  return field;
}

// Each pair holds the text key first and the tag second. The tag is the value the callback
// receives and the one showTag() selects, so it has to match what the model stores.
std::vector<InspectorChoice> paneChoices(std::initializer_list<std::pair<const char*, const char*>> keysAndTags) {
  std::vector<InspectorChoice> choices;
  for (const auto& [key, tag] : keysAndTags) choices.push_back({paneText(key), QLatin1String(tag)});
  return choices;
}

QString paneRateTag(double hz) { return QString::number(hz, 'f', 0); }

}  // namespace

ConvertPane::ConvertPane(ConvertHubModel& model, QWidget* parent) : QWidget(parent), m_(model) {
  setObjectName(QStringLiteral("convertPane"));
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(16, 16, 16, 16);
  stack->setSpacing(12);

  auto* header = new ToolPaneHeader(QStringLiteral("convh_title"), QStringLiteral("convh_sub"), this);
  headerSource_ = paneMonoLine("sourceText", 11);
  headerSource_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  header->trailing()->addWidget(headerSource_, 1, Qt::AlignTop);
  stack->addWidget(header);

  dropZone_ = new ToolDropZone(QStringLiteral("arrow.2.squarepath"), QStringLiteral("convh_drop"),
                               QStringLiteral("convh_drop_hint"), QStringLiteral("convh_pick_files"), [this] {
                                 // Starts from "stems" whatever mode was left from before.
                                 // pickFiles() is not told a mode, so the setter comes first.
                                 m_.setSrcMode(QStringLiteral("stems"));
                                 m_.pickFiles();
                               });
  dropZone_->pickButton().setObjectName(QStringLiteral("convh_pick_files"));
  dropZone_->addPickButton(QStringLiteral("convh_pick_folder"), [this] {
    m_.setSrcMode(QStringLiteral("folder"));
    m_.pickFolder();
  });
  // Its content with 30 above and below, not the pane's free height.
  dropZone_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  dropZone_->layout()->setContentsMargins(16, 30, 16, 30);
  stack->addWidget(dropZone_);
  stack->addWidget(buildSourceCard());
  stack->addWidget(buildOutputCard());
  stack->addWidget(buildSettingsCard());
  stack->addWidget(buildRunBar());
  results_ = new ConvertResults(m_, this);
  stack->addWidget(results_);
  // Takes up the spare height, so the cards stay together at the top while the results are hidden.
  stack->addStretch(1);

  // Connected only after every part is built, since refresh() uses the widgets without null
  // checks, and headerSource_, dropZone_ and results_ do not even start out as null.
  connect(&m_, &ConvertHubModel::changed, this, [this] { refresh(); });
  connect(&m_, &ConvertHubModel::runProgress, this, [this] { refresh(); });
  // refresh() also sets theme colours and localized texts, and neither of the model's signals
  // tells of a change to those.
  keepStyled(*this, [this] { refresh(); });
}

QWidget* ConvertPane::buildSourceCard() {
  // Kept as a member, unlike the other cards, because refresh() shows and hides it.
  sourceCard_ = new ToolSettingsCard(this);
  sourceCard_->setObjectName(QStringLiteral("sourceCard"));
  QHBoxLayout* line = paneRow(10);
  std::vector<InspectorChoice> modes;
  for (const auto& [key, tag] : convertSourceModeSegments()) modes.push_back({paneText(key), QLatin1String(tag)});
  mode_ = new InspectorSegments(std::move(modes), m_.srcMode(), [this](const QString& mode) {
    // A call with the mode already set ends here; going on would empty the chosen sources for
    // nothing.
    if (mode == m_.srcMode()) return;
    // The user's own choice of another mode starts the sources afresh.
    m_.setSrcMode(mode);
    m_.setSrcFiles({});
    m_.setSrcFolder(std::nullopt);
  });
  mode_->setObjectName(QStringLiteral("srcMode"));
  mode_->setFixedWidth(kModePickerWidth);
  line->addWidget(mode_, 0, Qt::AlignVCenter);
  pickSource_ = new QPushButton;
  pickSource_->setObjectName(QStringLiteral("pickSource"));
  pickSource_->setFont(pointFont(11));
  // The mode is read at the click, not when the button is built, because it can change during the
  // button's life.
  connect(pickSource_, &QPushButton::clicked, this, [this] {
    if (m_.srcMode() == QLatin1String("folder"))
      m_.pickFolder();
    else
      m_.pickFiles();
  });
  line->addWidget(pickSource_, 0, Qt::AlignVCenter);
  line->addStretch(1);
  QPushButton* clear = paneLink("convh_clear_src", 11);
  connect(clear, &QPushButton::clicked, this, [this] {
    // Empties both kinds of source, whichever the mode uses, and leaves the mode, the output
    // folder and the settings as they are.
    m_.setSrcFiles({});
    m_.setSrcFolder(std::nullopt);
  });
  line->addWidget(clear, 0, Qt::AlignVCenter);
  sourceCard_->rows()->addLayout(line);
  sourceText_ = paneMonoLine("cardSourceText", 10);
  sourceCard_->rows()->addWidget(sourceText_);
  return sourceCard_;
}

QWidget* ConvertPane::buildOutputCard() {
  auto* card = new ToolSettingsCard(this);
  card->setObjectName(QStringLiteral("outputCard"));
  QHBoxLayout* line = paneRow(10);
  auto* pick = new QPushButton;
  pick->setObjectName(QStringLiteral("convh_pick_out"));
  pick->setFont(pointFont(11));
  // This text does not depend on the model, so it is set here and not in refresh().
  followLanguage(*pick, [pick] { pick->setText(paneText("convh_pick_out")); });
  connect(pick, &QPushButton::clicked, this, [this] { m_.pickOutput(); });
  line->addWidget(pick, 0, Qt::AlignVCenter);
  outputText_ = paneMonoLine("outputText", 10);
  // The stretch gives the path the rest of the row, so it is shortened as late as possible.
  line->addWidget(outputText_, 1, Qt::AlignVCenter);
  card->rows()->addLayout(line);
  return card;
}

QWidget* ConvertPane::buildSettingsCard() {
  auto* card = new ToolSettingsCard(this);
  card->setObjectName(QStringLiteral("settingsCard"));
  QHBoxLayout* line = paneRow(18);
  std::vector<InspectorChoice> rates;
  // Label and tag differ: 44100 is shown as "44.1 kHz" but reported as "44100".
  for (double hz : kConvTargetRates) rates.push_back({convRateLabel(hz), paneRateTag(hz)});
  rate_ = new InspectorMenuPicker(std::move(rates), paneRateTag(m_.targetRate()),
                                  [this](const QString& tag) { m_.setTargetRate(tag.toDouble()); });
  rate_->setObjectName(QStringLiteral("rate"));
  rate_->setFixedWidth(kRatePickerWidth);
  std::vector<InspectorChoice> formats;
  // Labels and tags come from the table that byID() searches, so a picked tag resolves to its own
  // row and not to the fallback.
  for (const ConvFormat& format : ConvFormat::all) formats.push_back({format.label, format.id});
  format_ =
      new InspectorMenuPicker(std::move(formats), m_.targetFmt(), [this](const QString& id) { m_.setTargetFmt(id); });
  format_->setObjectName(QStringLiteral("format"));
  format_->setFixedWidth(kFormatPickerWidth);
  // Not tied to the format picker: choosing "32f" leaves the dither mode as it was, and the run
  // passes it on all the same.
  dither_ = new InspectorSegments(paneChoices({{"convh_dither_off", "off"}, {"convh_dither_tpdf", "tpdf"}}),
                                  m_.dither(), [this](const QString& mode) { m_.setDither(mode); });
  dither_->setObjectName(QStringLiteral("dither"));
  dither_->setFixedWidth(kDitherPickerWidth);
  line->addWidget(paneField("convh_rate", rate_));
  line->addWidget(paneField("convh_format", format_));
  line->addWidget(paneField("convh_dither", dither_));
  line->addStretch(1);
  card->rows()->addLayout(line);
  return card;
}

QWidget* ConvertPane::buildRunBar() {
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("runBar"));
  QHBoxLayout* line = paneRow(12);
  bar->setLayout(line);
  run_ = new QPushButton(bar);
  run_->setObjectName(QStringLiteral("run"));
  run_->setFont(pointFont(13, QFont::DemiBold));
  // One sequence serves both the tooltip and the shortcut, so the two cannot drift apart. On macOS
  // Qt::CTRL means the Command key. Key_Return is the main Return key; the keypad's is Key_Enter
  // and does not match.
  const QKeySequence key(Qt::CTRL | Qt::Key_Return);
  run_->setToolTip(key.toString(QKeySequence::NativeText));
  connect(run_, &QPushButton::clicked, this, [this] { m_.startRun(); });
  auto* keys = new ToolPaneKeys(*this, ToolPaneKeys::Reach::window);
  // The last function is asked for the button's state, so the shortcut obeys the same condition.
  // startRun() itself tests only for an output folder; whatever else canRun() asks for is upheld
  // by this test and by the disabled button.
  keys->add(
      key, [this] { m_.startRun(); }, [this] { return run_->isEnabled(); });
  line->addWidget(run_, 0, Qt::AlignVCenter);
  jobBar_ = new TALVENJobBar(bar);
  jobBar_->setObjectName(QStringLiteral("jobBar"));
  jobBar_->setMaximumWidth(kJobBarWidthMost);
  line->addWidget(jobBar_, 1, Qt::AlignVCenter);
  line->addStretch(1);
  QPushButton* verify = paneLink("convh_verify", 11);
  connect(verify, &QPushButton::clicked, this, [] { openWindowHook(kTestWindowID); });
  line->addWidget(verify, 0, Qt::AlignVCenter);
  keepStyled(*run_, [this] {
    run_->setText(paneText("convh_run"));
    const QColor accent = themeColor(QStringLiteral("accent"));
    styleProminentButton(*run_, accent);
    // Drawn after the styling because the symbol takes its colour from the button's palette. It is
    // rendered for the screen's pixel ratio and shown at 13 logical pixels.
    run_->setIcon(QIcon(toolSymbol(QStringLiteral("arrow.2.squarepath"), kRunSymbolSize,
                                   run_->palette().color(QPalette::ButtonText), run_->devicePixelRatioF())));
    run_->setIconSize(QSize(kRunSymbolSize, kRunSymbolSize));
  });
  return bar;
}

// Sets every bound widget anew without tracking what changed, so it can run at any time and
// repeatedly. Nothing in here may call a setter that emits changed(), since that signal leads
// straight back to this method.
void ConvertPane::refresh() {
  const QString& mode = m_.srcMode();
  const bool hasSource = m_.hasSource();
  headerSource_->setVisible(hasSource);
  // The width set below follows this same text: one 200 wide gives a label of 202, one 400 wide is
  // held at 320.
  headerSource_->setFullText(m_.sourceText());
  // As wide as its text, up to the most it may take; beyond that its middle gives way.
  headerSource_->setFixedWidth(
      std::min(kHeaderSourceWidthMost, headerSource_->fontMetrics().horizontalAdvance(m_.sourceText()) + 2));
  setTextColour(headerSource_, themeColor(QStringLiteral("accent")));
  // Exactly one of the drop zone and the source card is meant to show, so sources can be picked in
  // either state.
  dropZone_->setVisible(!hasSource);
  sourceCard_->setVisible(hasSource);
  mode_->showTag(mode);
  // Any mode other than "folder" and "single" gets the plural text, which is the case for "stems".
  pickSource_->setText(paneText(mode == QLatin1String("folder")   ? "convh_pick_folder"
                                : mode == QLatin1String("single") ? "convh_pick_file"
                                                                  : "convh_pick_files"));
  sourceText_->setFullText(m_.sourceText());
  setTextColour(sourceText_, themeColor(QStringLiteral("textDim")));
  outputText_->setFullText(m_.outputText());
  // Without an output folder the line holds a placeholder, and the warning colour marks it as the
  // choice still needed for a run.
  setTextColour(outputText_,
                m_.outDir() ? themeColor(QStringLiteral("textDim")) : severityColor(QStringLiteral("warn")));
  rate_->showTag(paneRateTag(m_.targetRate()));
  format_->showTag(m_.targetFmt());
  dither_->showTag(m_.dither());
  run_->setEnabled(m_.canRun());
  // With 3 of 12 files done the text is "3/12"; when no run is going it is empty.
  jobBar_->setJob(m_.running() ? QStringLiteral("%1/%2").arg(m_.doneCount()).arg(m_.totalCount()) : QString(),
                  m_.progress(), QString());
  refreshResults();
}

void ConvertPane::refreshResults() {
  // Hidden while there are no rows, which is also the case after startRun() has cleared them and
  // before the new run's first file is reported.
  results_->setVisible(!m_.rows().isEmpty());
  results_->refresh();
}

ConvertDropScroll::ConvertDropScroll(ConvertHubModel& model, QWidget* parent) : QScrollArea(parent), m_(model) {
  setObjectName(QStringLiteral("convertScroll"));
  setFrameShape(QFrame::NoFrame);
  // Makes the pane follow the viewport's width. With the horizontal bar switched off below,
  // content wider than the view could not be scrolled to.
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Without a fill of its own the viewport lets the background behind it show through.
  viewport()->setAutoFillBackground(false);
  // The viewport takes the drops and hands them to this view's handlers.
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
}

// Qt sends the later move and drop events only if the drag is accepted here. hasUrls() is also
// true for web links, so the narrowing to local files is left to dropEvent().
void ConvertDropScroll::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

// The same test as on entry, so the acceptance does not change while the drag moves across the
// view.
void ConvertDropScroll::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void ConvertDropScroll::dropEvent(QDropEvent* event) {
  // Accepted before the paths are looked at, so a drop with no local files is still taken, though
  // it has no effect.
  event->acceptProposedAction();
  std::vector<std::string> paths;
  for (const QUrl& url : droppedFileURLs(*event->mimeData())) paths.push_back(url.toLocalFile().toStdString());
  if (paths.empty()) return;
  // The model keeps the order it is given and the run works through the files in that order, so
  // this sort also decides the order of the result rows.
  sortURLsByFileName(paths);
  QStringList sorted;
  // Both directions of the conversion use UTF-8, so names with umlauts or other non-ASCII letters
  // come back unchanged.
  for (const std::string& path : paths) sorted << QString::fromStdString(path);
  m_.acceptDrop(sorted);
  // Counts what was dropped, before acceptDrop() filters it: three audio files and a text file are
  // logged as 4, though 3 become sources.
  talvenLog(TALVENLogLevel::info, "Convert: " + std::to_string(paths.size()) + " Objekte per Drop uebernommen");
}
