/*
 * Lays out the conversion pane and keeps it in step with its model. The constructor builds the
 * widgets mostly without text or colour; refresh fills them in from the model and the theme. User
 * input goes the other way: pickers, dialogs and the button call the model, whose changed signal
 * brings control back to refresh. Widgets are therefore not updated directly by the handlers, and
 * a new control needs both a handler that writes to the model and a line in refresh that reads
 * from it.
 */
#include "export/format_bridge_view.h"

#include "app/colors.h"
#include "app/control_symbol.h"
#include "app/hub_card.h"
#include "app/job_bar.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/dialogs.h"
#include "core/localized_text.h"
#include "export/format_bridge_model.h"
#include "export/transform_controls.h"
#include "export/transform_styles.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString bridgeText(const char* key) { return talvenLocalized(QLatin1String(key)); }

// A card of the pane, the transform pane's card with its rows 10 apart, put
// in the pane's column; the card's own column.
QVBoxLayout* bridgeCard(QVBoxLayout& pane) {
  auto* card = new TransformCard;
  pane.addWidget(card);
  // The card must carry a QVBoxLayout, because the cast result is used without a null check.
  auto* column = qobject_cast<QVBoxLayout*>(card->layout());
  column->setSpacing(10);
  return column;
}

QLabel* caption(QWidget* parent = nullptr) {
  auto* label = new QLabel(parent);
  label->setFont(pointFont(transformstyle::kCaption));
  return label;
}

// The label shortens long paths in the middle for display but keeps the whole text, which
// sourceText and outputText read back.
MiddleElidedLabel* pathLabel() {
  auto* label = new MiddleElidedLabel;
  label->setFont(monospacedFont(transformstyle::kCaption));
  return label;
}

QComboBox* formatPicker() {
  auto* picker = new QComboBox;
  picker->setFixedWidth(150);
  // The code travels as the item's data beside the display name, so handlers and refresh work with
  // codes and do not depend on the order or wording of the items.
  for (const QString& code : bridgeFormatCodes()) picker->addItem(bridgeFormatDisplayName(code), code);
  return picker;
}

// How one pair state is shown: the symbol's name, the theme colour role it is drawn in, and the
// localization key of its text.
struct StateLook {
  const char* symbol;
  const char* role;
  const char* key;
};

// The switch has no default, so a compiler that warns about unhandled enum values can point here
// when a state is added. The same state breaks out to the return below, which also gives a value
// on every path.
StateLook stateLook(BridgePairState state) {
  switch (state) {
    case BridgePairState::ready: return {"checkmark.circle.fill", "accent2", "fb_ready"};
    case BridgePairState::notBuilt: return {"exclamationmark.triangle.fill", "warn", "fb_notbuilt"};
    case BridgePairState::same: break;
  }
  return {"minus.circle", "textDim", "fb_same"};
}

}  // namespace

QColor textPrimaryColor(qreal opacity) { return withOpacity(themeColor(QStringLiteral("textPrimary")), opacity); }

FormatBridgeView::FormatBridgeView(std::unique_ptr<FormatBridgeModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  column->setAlignment(Qt::AlignTop);
  column->addWidget(hubHeader(QStringLiteral("fb_title"), QStringLiteral("fb_sub"), QStringLiteral("textPrimary"), 2));

  // Source.
  QVBoxLayout* sourceCard = bridgeCard(*column);
  auto* sourceRow = new QHBoxLayout;
  pickSource_ = new QPushButton;
  connect(pickSource_, &QPushButton::clicked, this, &FormatBridgeView::pickSource);
  source_ = pathLabel();
  sourceRow->addWidget(pickSource_);
  sourceRow->addWidget(source_, 1);
  sourceCard->addLayout(sourceRow);

  // Formats.
  QVBoxLayout* formatsCard = bridgeCard(*column);
  auto* pickers = new QHBoxLayout;
  pickers->setSpacing(16);
  // Stacks a caption over a picker. The localization key becomes the label's object name, and
  // refresh finds the label by that name and translates it, so no member is kept for it.
  const auto pickerColumn = [&](const char* key, QComboBox* picker) {
    auto* box = new QVBoxLayout;
    box->setSpacing(4);
    QLabel* label = caption();
    label->setObjectName(QLatin1String(key));
    box->addWidget(label);
    box->addWidget(picker);
    return box;
  };
  from_ = formatPicker();
  from_->setObjectName(QStringLiteral("fromPicker"));
  to_ = formatPicker();
  to_->setObjectName(QStringLiteral("toPicker"));
  arrow_ = new QLabel;
  pickers->addLayout(pickerColumn("fb_from", from_));
  // Aligned to the bottom so that the arrow sits beside the pickers and not beside their captions.
  pickers->addWidget(arrow_, 0, Qt::AlignBottom);
  pickers->addLayout(pickerColumn("fb_to", to_));
  pickers->addStretch(1);
  // activated fires only when the user chooses an item, not when code sets the index. refresh can
  // therefore select the model's format without calling back into the model.
  connect(from_, &QComboBox::activated, this, [this] { model_->setFromFmt(from_->currentData().toString()); });
  connect(to_, &QComboBox::activated, this, [this] { model_->setToFmt(to_->currentData().toString()); });
  auto* stateRow = new QHBoxLayout;
  stateRow->setSpacing(6);
  stateSymbol_ = new QLabel;
  stateText_ = caption();
  stateRow->addWidget(stateSymbol_);
  stateRow->addWidget(stateText_);
  stateRow->addStretch(1);
  formatsCard->addLayout(pickers);
  formatsCard->addLayout(stateRow);

  // Output.
  QVBoxLayout* outputCard = bridgeCard(*column);
  auto* outputRow = new QHBoxLayout;
  pickOutput_ = new QPushButton;
  connect(pickOutput_, &QPushButton::clicked, this, &FormatBridgeView::pickOutput);
  output_ = pathLabel();
  outputRow->addWidget(pickOutput_);
  outputRow->addWidget(output_, 1);
  outputCard->addLayout(outputRow);

  // Action row, and the running conversion's bar.
  auto* actions = new QHBoxLayout;
  actions->setSpacing(12);
  convert_ = new QPushButton;
  convert_->setFont(pointFont(14, QFont::DemiBold));
  connect(convert_, &QPushButton::clicked, this, [this] { model_->convert(); });
  status_ = caption();
  status_->setObjectName(QStringLiteral("status"));
  // Works on a copy of the caption font, so the size stays and only the weight changes.
  QFont bold = status_->font();
  bold.setBold(true);
  status_->setFont(bold);
  actions->addWidget(convert_);
  actions->addWidget(status_);
  actions->addStretch(1);
  column->addLayout(actions);
  jobBar_ = new TALVENJobBar;
  column->addWidget(jobBar_);

  // One signal covers every property, and progress steps emit it too, so the whole pane is
  // refreshed repeatedly during a conversion; refresh should stay cheap.
  connect(model_.get(), &FormatBridgeModel::changed, this, &FormatBridgeView::refresh);
  // Placed after all widgets exist, since refresh uses every one of them.
  keepStyled(*this, [this] { refresh(); });
}

FormatBridgeView::~FormatBridgeView() = default;

void FormatBridgeView::pickSource() {
  TALVENFilePanel panel;
  panel.message = bridgeText("fb_pick_src");
  // A dialog that gives no value or an empty path leaves the current source alone.
  if (const std::optional<QString> file = talvenDialogs().chooseFileToOpen(panel); file && !file->isEmpty())
    model_->setSrc(*file);
}

void FormatBridgeView::pickOutput() {
  TALVENFolderPanel panel;
  panel.message = bridgeText("fb_out");
  if (const std::optional<QString> folder = talvenDialogs().chooseFolder(panel); folder && !folder->isEmpty())
    model_->setOutDir(*folder);
}

QString FormatBridgeView::sourceText() const { return source_->fullText(); }
QString FormatBridgeView::outputText() const { return output_->fullText(); }
QString FormatBridgeView::stateText() const { return stateText_->text(); }

// Rewrites the whole pane from the model and the current theme, whatever changed. It only reads
// the model, so it can run at any time after construction without setting off another change.
void FormatBridgeView::refresh() {
  const FormatBridgeModel& m = *model_;
  const QColor dim = themeColor(QStringLiteral("textDim"));
  const qreal ratio = devicePixelRatioF();
  pickSource_->setText(bridgeText("fb_pick_src"));
  source_->setFullText(m.src().isEmpty() ? bridgeText("convh_src_none") : QFileInfo(m.src()).fileName());
  setTextColour(source_, dim);
  // Walks all labels below the pane but touches just the two picker captions, whose object names
  // double as their text keys.
  for (QLabel* label : findChildren<QLabel*>()) {
    const QString name = label->objectName();
    if (name == QLatin1String("fb_from") || name == QLatin1String("fb_to")) {
      label->setText(talvenLocalized(name));
      setTextColour(label, dim);
    }
  }
  // findData gives -1 for a code the picker does not offer, which leaves the picker with no
  // selection.
  from_->setCurrentIndex(from_->findData(m.fromFmt()));
  to_->setCurrentIndex(to_->findData(m.toFmt()));
  arrow_->setPixmap(controlSymbol(QStringLiteral("arrow.right"), 14, dim, ratio));
  const BridgePairState state = m.pairState();
  const StateLook look = stateLook(state);
  // The symbol takes its colour from the state, while the text beside it stays dim. A pair such as
  // adm to tlv shows the triangle in the "warn" colour.
  stateSymbol_->setPixmap(controlSymbol(QLatin1String(look.symbol), 12, themeColor(QLatin1String(look.role)), ratio));
  stateText_->setText(bridgeText(look.key));
  setTextColour(stateText_, dim);
  pickOutput_->setText(bridgeText("fb_out"));
  output_->setFullText(m.outDir().isEmpty() ? bridgeText("convh_out_none") : m.outDir());
  setTextColour(output_, dim);
  const QColor accent = themeColor(QStringLiteral("accent"));
  convert_->setText(bridgeText("fb_convert"));
  convert_->setIcon(QIcon(controlSymbol(QStringLiteral("arrow.triangle.2.circlepath"), 14, contrastTextColor(accent), ratio)));
  styleProminentButton(*convert_, accent);
  // canConvert also asks for a source, a folder and no running job, so a pair that is not built
  // still leaves the button enabled; pressing it yields that pair's to-do text.
  convert_->setEnabled(m.canConvert());
  status_->setText(m.status());
  // Hidden until a first conversion has ended. The model does not clear the status when a new one
  // starts, so the earlier text stays visible until the next result replaces it.
  status_->setVisible(!m.status().isEmpty());
  // The status's colour follows the pair's state, not the outcome.
  setTextColour(status_, state == BridgePairState::notBuilt ? transformstyle::orange() : themeColor(QStringLiteral("accent2")));
  // The text is empty while nothing runs. The fraction is passed either way: the model keeps the
  // last value after the end and sets it back to 0 when the next conversion starts.
  jobBar_->setJob(m.running() ? bridgeText("fb_busy") : QString(), m.progress(), {});
}
