/*
 * Shows the model's state and passes the user's picks back to it. Buttons and pickers call the
 * model, whose changed signal runs apply, and apply sets the widgets from the model again. The
 * view itself remembers only which reading rows it last showed. The constructor creates the
 * widgets before it connects apply, which uses them without null checks.
 */
#include "import/mch_import_view.h"

#include "app/hub_card.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "import/import_symbols.h"
#include "import/mch_import_rules.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The file's card: a rounded surface outlined in the accent colour.
class FileCard : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A one-point pen is centred on its path, so the half-point inset keeps the whole outline
    // inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(withOpacity(themeColor(QStringLiteral("accent")), 0.45), 1));
    painter.setBrush(themeColor(QStringLiteral("surface")));
    painter.drawRoundedRect(box, 8, 8);
  }
};

QColor textDim() { return themeColor(QStringLiteral("textDim")); }

}  // namespace

TALVENPickerRow MCHImportView::choiceRow(const std::string& key) { return {mchChoiceText(key), key}; }

MCHImportView::MCHImportView(std::unique_ptr<MCHImportModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  setObjectName(QStringLiteral("mchImport"));
  setMinimumSize(520, 380);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(16);
  column->addWidget(
      hubHeader(QStringLiteral("imp_mch"), QStringLiteral("imp_mch_sub"), QStringLiteral("accent2"), 16, this));

  pick_ = new QPushButton(this);
  pick_->setObjectName(QStringLiteral("pick"));
  // Keeps this button from becoming the default one in a dialog, since Return belongs to the
  // import button.
  pick_->setAutoDefault(false);
  localizeText(*pick_, QStringLiteral("imp_mch_pick"));
  connect(pick_, &QPushButton::clicked, model_.get(), &MCHImportModel::pickFile);
  column->addWidget(pick_, 0, Qt::AlignLeft);
  open_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this);
  // Going through click() means the shortcut does nothing while the button is disabled.
  connect(open_, &QShortcut::activated, pick_, &QPushButton::click);

  column->addWidget(buildCard());
  jobStatus_ = std::make_unique<TALVENImportJobStatus>(*this, *column);
  column->addStretch(1);

  const TALVENImportButtons buttons = importButtonRow(*this, QStringLiteral("imp_mch_go"), *column);
  close_ = buttons.close;
  go_ = buttons.go;
  escape_ = buttons.escape;
  connect(go_, &QPushButton::clicked, model_.get(), &MCHImportModel::startImport);

  connect(model_.get(), &BedImportModel::changed, this, &MCHImportView::apply);
  // window() is the top-level widget, so this also works when the view sits inside another window.
  connect(model_.get(), &BedImportModel::dismissRequested, this, [this] { window()->close(); });
  keepOnThemeBase(*this, [this] { apply(); });
}

QWidget* MCHImportView::buildCard() {
  card_ = new FileCard(this);
  card_->setObjectName(QStringLiteral("card"));
  auto* column = new QVBoxLayout(card_);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(10);

  auto* infoRow = new QHBoxLayout;
  infoRow->setSpacing(8);
  auto* symbol = new QLabel(card_);
  fileName_ = new QLabel(card_);
  fileName_->setObjectName(QStringLiteral("fileName"));
  fileName_->setFont(pointFont(12, QFont::DemiBold));
  info_ = new QLabel(card_);
  info_->setObjectName(QStringLiteral("info"));
  info_->setFont(monospacedFont(10));
  infoRow->addWidget(symbol);
  infoRow->addWidget(fileName_);
  infoRow->addStretch(1);
  infoRow->addWidget(info_);
  column->addLayout(infoRow);
  // The pixmap and the text colour don't follow the theme by themselves, so both are set again on
  // a restyle. The pixel ratio is passed along so that the symbol is drawn for the card's screen.
  keepStyled(*card_, [this, symbol] {
    symbol->setPixmap(importSymbol(QStringLiteral("waveform"), 14, themeColor(QStringLiteral("glow")),
                                   card_->devicePixelRatioF()));
    setTextColour(info_, textDim());
  });

  as_ = labelledPicker(QStringLiteral("imp_mch_as"), QStringLiteral("choice"), 300, card_);
  // labelledPicker returns the whole row, and the combo box is found by the name given above. The
  // two strings have to change together, or choice_ is null when apply uses it.
  choice_ = as_->findChild<QComboBox*>(QStringLiteral("choice"));
  // The model gets the row's key, not its shown text: "ambi2" where the picker reads "HOA2".
  connect(choice_, &QComboBox::currentIndexChanged, this,
          [this] { model_->setChoice(choice_->currentData().toString()); });
  column->addWidget(as_);

  decodeTo_ = labelledPicker(QStringLiteral("imp_mch_decode_to"), QStringLiteral("ambiTo"), 300, card_);
  ambiTo_ = decodeTo_->findChild<QComboBox*>(QStringLiteral("ambiTo"));
  std::vector<TALVENPickerRow> targets;
  for (const std::string_view key : mchDecodeTargets) targets.push_back(pickerRow(std::string(key)));
  // The targets are the same for every file, so the rows are filled once here and apply only moves
  // the selection.
  setPickerRows(*ambiTo_, targets, model_->ambiTo());
  connect(ambiTo_, &QComboBox::currentIndexChanged, this,
          [this] { model_->setAmbiTo(ambiTo_->currentData().toString()); });
  column->addWidget(decodeTo_);

  ambiNote_ = symbolNote(QStringLiteral("info.circle"), QStringLiteral("ambiNote"), 10, textDim, card_);
  localizeText(*ambiNote_->findChild<QLabel*>(QStringLiteral("ambiNote")), QStringLiteral("imp_mch_ambi_note"));
  ambiguous_ = symbolNote(QStringLiteral("questionmark.circle"), QStringLiteral("ambiguous"), 10, textDim, card_);
  localizeText(*ambiguous_->findChild<QLabel*>(QStringLiteral("ambiguous")), QStringLiteral("imp_mch_ambiguous"));
  // This note gets its text in apply, because it names the file's channel count.
  noLayout_ = symbolNote(QStringLiteral("exclamationmark.triangle"), QStringLiteral("noLayout"), 11, textDim, card_);
  for (QWidget* note : {ambiNote_, ambiguous_, noLayout_}) column->addWidget(note);
  return card_;
}

// Runs on each change of the model and on each restyle, so it must be repeatable and must not
// report a choice back to the model.
void MCHImportView::apply() {
  const bool busy = model_->busy();
  pick_->setEnabled(!busy);
  open_->setEnabled(!busy);

  const int channels = model_->channels();
  // The count is 0 until a file has been read, so the card stays hidden before the first pick, and
  // its notes with it, whatever is set on them below.
  card_->setVisible(channels >= 1);
  fileName_->setText(model_->fileName());
  info_->setText(talvenLocalizedFormat(QStringLiteral("imp_mch_info"), {channels, model_->seconds()}));
  const std::vector<std::string> choices = model_->choices();
  // The rows are rebuilt only when the readings differ, and the rebuild also selects the model's
  // choice. A second file with the same channel count gives an equal list, so only the selection
  // may need to move.
  if (choices != shownChoices_) {
    shownChoices_ = choices;
    std::vector<TALVENPickerRow> rows;
    for (const std::string& key : choices) rows.push_back(choiceRow(key));
    setPickerRows(*choice_, rows, model_->choice());
  } else if (const int index = choice_->findData(model_->choice()); index != choice_->currentIndex()) {
    // Without the blocker, setCurrentIndex would call setChoice in the middle of this refresh. If
    // no row has the key, findData gives -1, which clears the selection.
    const QSignalBlocker quiet(choice_);
    choice_->setCurrentIndex(index);
  }
  if (const int index = ambiTo_->findData(model_->ambiTo()); index != ambiTo_->currentIndex()) {
    const QSignalBlocker quiet(ambiTo_);
    ambiTo_->setCurrentIndex(index);
  }
  as_->setVisible(!choices.empty());
  decodeTo_->setVisible(!choices.empty() && model_->ambisonics());
  ambiNote_->setVisible(!choices.empty() && model_->ambisonics());
  // Two readings are enough for doubt, such as a 16-channel speaker layout beside "ambi3".
  ambiguous_->setVisible(choices.size() >= 2);
  noLayout_->setVisible(choices.empty());
  noLayout_->findChild<QLabel*>(QStringLiteral("noLayout"))
      ->setText(talvenLocalizedFormat(QStringLiteral("imp_mch_nolayout"), {channels}));

  jobStatus_->show(model_->status(), busy, model_->prog());
  close_->setEnabled(!busy);
  // Qt fires activated for neither of two enabled shortcuts that share a key, so this one is off
  // while the job bar owns Escape.
  escape_->setEnabled(!busy);
  go_->setEnabled(model_->canImport());
}
