/*
 * Shows the check's survey, progress and result as widgets that hold no state of their own beyond
 * what the model gives them. The constructor builds every part once, mostly without text, and
 * keeps pointers or key-indexed hashes to those that change. User input goes to the model as a
 * whole changed survey, and button clicks go straight to the model's slots. The model's changed
 * signal and a change of language both lead to refresh, which rewrites texts, values and
 * visibility from the model. Two tables tie text keys to result values and survey fields, and the
 * building code and refresh both walk them.
 */
#include "syscheck/system_check_view.h"

#include "app/control_symbol.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "syscheck/check_survey.h"
#include "syscheck/system_check_model.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// The desktop's standard red and orange, not theme colours.
const QColor kRed = QColor::fromRgb(255, 59, 48);
const QColor kOrange = QColor::fromRgb(255, 149, 0);

QString text(const char* key) { return talvenLocalized(QString::fromLatin1(key)); }

// Secondary text: the window's text colour moved a third of the way to its
// ground, which still reads at well over 4.5:1 (the desktop's placeholder grey
// does not).
QLabel* secondary(QLabel* label) {
  QPalette palette = label->palette();
  const QColor text = palette.color(QPalette::WindowText), ground = palette.color(QPalette::Window);
  // Integer weights of two to one: black text on a white ground gives (2 × 0 + 255) / 3 = 85 in
  // each channel.
  const auto mix = [](int a, int b) { return (2 * a + b) / 3; };
  // Without a colour group this sets the role for active, inactive and disabled widgets alike.
  palette.setColor(QPalette::WindowText,
                   QColor(mix(text.red(), ground.red()), mix(text.green(), ground.green()), mix(text.blue(), ground.blue())));
  label->setPalette(palette);
  return label;
}

void setFontSize(QWidget* widget, qreal scale, bool bold) {
  QFont font = widget->font();
  // Scales the font the widget already has, so the size follows the desktop's font setting instead
  // of a fixed number.
  font.setPointSizeF(font.pointSizeF() * scale);
  font.setBold(bold);
  widget->setFont(font);
}

QFrame* divider() {
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

// Fills a picker with values and their labels in the current language, the
// value as each item's data, and selects `current`.
void fillPicker(QComboBox* picker, const QStringList& values, const std::function<QString(const QString&)>& label,
                const QString& current) {
  // Clearing, adding and selecting would each announce an index change that no user made.
  const QSignalBlocker quiet(picker);
  picker->clear();
  for (const QString& value : values) picker->addItem(label(value), value);
  // A value that is not in the list gives index -1, which leaves the picker with nothing selected
  // rather than showing a wrong choice.
  picker->setCurrentIndex(int(values.indexOf(current)));
}

// The result rows: label key and the value's text.
struct ResultRow {
  const char* key;
  // A plain function pointer, so the lambdas in the table cannot capture; everything they show
  // must come from the result passed in.
  QString (*value)(const TALVENCheckResult&);
};

// The order here is the order on screen. Each key serves three times: as the text key of the
// label, as the key in both hashes and, after "value_", as the object name of the value.
const ResultRow resultRows[] = {
    {"check_model", [](const TALVENCheckResult& r) { return QString::fromStdString(r.model); }},
    {"check_cores", [](const TALVENCheckResult& r) { return QString::number(r.cores); }},
    {"check_perfcores", [](const TALVENCheckResult& r) { return QString::number(r.perfCores); }},
    {"check_ram", [](const TALVENCheckResult& r) { return QString::number(r.ramGB) + QStringLiteral(" GB"); }},
    {"check_read", [](const TALVENCheckResult& r) { return QString::asprintf("%.2f GB/s", r.readGBs); }},
    {"check_feed", [](const TALVENCheckResult& r) { return QString::asprintf("%.0f ms", r.feedMS); }},
    {"check_rt", [](const TALVENCheckResult& r) { return QString::asprintf("%.3f", r.rtFactor); }},
    {"check_maxblock", [](const TALVENCheckResult& r) { return QString::asprintf("%.1f ms", r.maxBlockMS); }},
    {"check_objects", [](const TALVENCheckResult& r) { return QString::number(r.maxObjects); }},
};

// The survey's text rows: the row key and the field it edits.
struct TextRow {
  const char* key;
  // A pointer to member lets one handler write whichever field the row names.
  QString TALVENCheckSurvey::* field;
};

// buildSurveyGrid picks these rows by index, 0 to 3 before the rig picker, 4 and 5 after it and 6
// after the use case, so a row added or moved here needs the indices there changed too. refresh
// walks the table in full and does not depend on the order.
const TextRow textRows[] = {
    {"sv_company", &TALVENCheckSurvey::company},      {"sv_contact_name", &TALVENCheckSurvey::contactName},
    {"sv_contact", &TALVENCheckSurvey::contact},      {"sv_duration", &TALVENCheckSurvey::durationMin},
    {"sv_rig_other", &TALVENCheckSurvey::rigOther},   {"sv_interface", &TALVENCheckSurvey::interface},
    {"sv_uc_other_txt", &TALVENCheckSurvey::useCaseOther},
};

}  // namespace

// Parented before any part exists, so that the model and its signals go first
// when the view is deleted.
SystemCheckView::SystemCheckView(std::unique_ptr<SystemCheckModel> model, QWidget* parent)
    : QWidget(parent), model_(model.release()) {
  // The initializer list has released the unique_ptr, so from here on it is the Qt parent that
  // deletes the model.
  model_->setParent(this);
  // The fixed width is what lets sizeHint ask for one definite height for the wrapped texts.
  setFixedWidth(520);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(22, 22, 22, 22);
  column->setSpacing(14);
  column->setAlignment(Qt::AlignTop | Qt::AlignLeft);

  title_ = new QLabel;
  title_->setObjectName(QStringLiteral("title"));
  setFontSize(title_, 1.4, true);
  intro_ = secondary(new QLabel);
  intro_->setObjectName(QStringLiteral("intro"));
  intro_->setWordWrap(true);
  column->addWidget(title_);
  column->addWidget(intro_);
  column->addWidget(divider());
  column->addWidget(buildSurveyGrid());
  column->addWidget(storageBanner_ =
                        buildBanner(QStringLiteral("storageBanner"), kRed,
                                    QStringLiteral("exclamationmark.octagon.fill"), storageText_));
  column->addWidget(restartBanner_ =
                        buildBanner(QStringLiteral("restartBanner"), kOrange,
                                    QStringLiteral("exclamationmark.triangle.fill"), restartText_));

  progress_ = new QProgressBar;
  progress_->setObjectName(QStringLiteral("progress"));
  // A thousand steps, so the bar moves by tenths of a percent; refresh scales the model's fraction
  // to match.
  progress_->setRange(0, 1000);
  progress_->setTextVisible(false);
  caption_ = secondary(new QLabel);
  caption_->setObjectName(QStringLiteral("progressCaption"));
  setFontSize(caption_, 0.85, false);
  column->addWidget(progress_);
  column->addWidget(caption_);
  column->addWidget(result_ = buildResultBlock());

  auto* buttons = new QHBoxLayout;
  run_ = new QPushButton;
  run_->setObjectName(QStringLiteral("check_run"));
  reveal_ = new QPushButton;
  reveal_->setObjectName(QStringLiteral("check_reveal"));
  mail_ = new QPushButton;
  mail_->setObjectName(QStringLiteral("check_mail"));
  for (QPushButton* button : {run_, reveal_, mail_}) {
    // Inside a dialog, Qt would otherwise let Enter in a survey field press one of these buttons.
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  buttons->addStretch(1);
  column->addLayout(buttons);

  connect(run_, &QPushButton::clicked, model_, &SystemCheckModel::startSystemCheck);
  connect(reveal_, &QPushButton::clicked, model_, &SystemCheckModel::reveal);
  connect(mail_, &QPushButton::clicked, model_, &SystemCheckModel::mail);
  connect(model_, &SystemCheckModel::changed, this, &SystemCheckView::refresh);
  // The texts are set in refresh, so a change of language refreshes the whole view.
  followLanguage(*this, [this] { refresh(); });
}

QSize SystemCheckView::sizeHint() const {
  // The layout answers with a height because some labels wrap. Without a layout that depends on
  // width the answer is -1, and the plain size hint is used instead.
  const int height = heightForWidth(width());
  return height > 0 ? QSize(width(), height) : QWidget::sizeHint();
}

// Lays out one row per survey question, label left and control right. The labels stay empty here
// and are stored under their text key, which is how refresh finds both the label and its
// translation. Text fields are stored by key as well, while pickers go back to the caller because
// each needs its own list of choices.
QWidget* SystemCheckView::buildSurveyGrid() {
  auto* grid = new QWidget;
  auto* layout = new QGridLayout(grid);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setHorizontalSpacing(14);
  layout->setVerticalSpacing(8);
  required_ = secondary(new QLabel);
  setFontSize(required_, 0.85, false);
  layout->addWidget(required_, 0, 0, 1, 2);

  const auto addRow = [this, layout](const char* key, QWidget* control) {
    // The required note already fills row 0, so the count is the next free row: 1 for the first
    // question, 2 for the second. Reading it before the label is added keeps label and control on
    // the same row.
    const int row = layout->rowCount();
    auto* label = new QLabel;
    rowLabels_.insert(QString::fromLatin1(key), label);
    control->setObjectName(QString::fromLatin1(key));
    layout->addWidget(label, row, 0);
    layout->addWidget(control, row, 1);
  };
  const auto addText = [this, &addRow](const TextRow& row) {
    auto* field = new QLineEdit;
    fields_.insert(QString::fromLatin1(row.key), field);
    // textEdited fires for typing but not for setText, so the text that refresh writes back does
    // not return to the model as a new edit. The handler copies the survey, changes one field and
    // hands the whole back, which leaves the other answers as they were.
    connect(field, &QLineEdit::textEdited, this, [this, member = row.field](const QString& typed) {
      TALVENCheckSurvey survey = model_->survey();
      survey.*member = typed;
      model_->setSurvey(survey);
    });
    addRow(row.key, field);
  };
  const auto addPicker = [this, &addRow](const char* key, QString TALVENCheckSurvey::* member) {
    auto* picker = new QComboBox;
    // activated fires only when the user picks an item, so refilling the list does not count as an
    // answer.
    connect(picker, &QComboBox::activated, this, [this, picker, member](int index) {
      TALVENCheckSurvey survey = model_->survey();
      // Takes the item's data and not its label, so the stored answer does not depend on the
      // language shown.
      survey.*member = picker->itemData(index).toString();
      model_->setSurvey(survey);
    });
    addRow(key, picker);
    return picker;
  };

  for (int i = 0; i < 4; ++i) addText(textRows[i]);  // company, contact name, e-mail, duration
  rig_ = addPicker("sv_rig", &TALVENCheckSurvey::rig);
  addText(textRows[4]);  // rig in the user's words
  addText(textRows[5]);  // interface
  storage_ = addPicker("sv_storage", &TALVENCheckSurvey::storage);
  useCase_ = addPicker("sv_usecase", &TALVENCheckSurvey::useCase);
  addText(textRows[6]);  // use in the user's words
  timeframe_ = addPicker("sv_timeframe", &TALVENCheckSurvey::timeframe);
  return grid;
}

// Makes a tinted frame with a symbol and a wrapping label. The frame is returned and the label
// comes back through the reference, since refresh sets the text of the one and the visibility of
// the other.
QFrame* SystemCheckView::buildBanner(const QString& name, const QColor& colour, const QString& symbol,
                                     QLabel*& text) {
  auto* banner = new QFrame;
  banner->setObjectName(name);
  // Twelve percent opacity as an alpha byte: 0.12 × 255 = 30.6, rounded to 31. For the red this
  // makes the style colour #1fff3b30. The style's #name selector keeps the tint on the frame
  // itself, so the labels inside are not filled a second time.
  const QColor fill(colour.red(), colour.green(), colour.blue(), int(std::lround(0.12 * 255)));
  // The symbol carries the colour; the text keeps the window's own, which reads on the tint.
  banner->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 6px; }")
                            .arg(name, fill.name(QColor::HexArgb)));
  auto* row = new QHBoxLayout(banner);
  row->setContentsMargins(10, 10, 10, 10);
  row->setSpacing(8);
  row->setAlignment(Qt::AlignTop);
  auto* image = new QLabel;
  // Drawn for the view's pixel ratio at the time of building, so the symbol is sharp on a
  // high-density screen.
  image->setPixmap(controlSymbol(symbol, 16, colour, devicePixelRatioF()));
  image->setAlignment(Qt::AlignTop);
  text = new QLabel;
  text->setWordWrap(true);
  row->addWidget(image);
  row->addWidget(text, 1);
  return banner;
}

// Builds the rows from resultRows with empty labels, all inside one widget, so refresh can show or
// hide the whole result with a single call.
QWidget* SystemCheckView::buildResultBlock() {
  auto* block = new QWidget;
  block->setObjectName(QStringLiteral("result"));
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  column->addWidget(divider());
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(18);
  grid->setVerticalSpacing(5);
  int row = 0;
  for (const ResultRow& r : resultRows) {
    const QString key = QString::fromLatin1(r.key);
    auto* label = secondary(new QLabel);
    auto* value = new QLabel;
    value->setObjectName(QStringLiteral("value_") + key);
    // A fixed-width font keeps the digits of the values lined up from row to row.
    value->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    resultLabels_.insert(key, label);
    resultValues_.insert(key, value);
    grid->addWidget(label, row, 0);
    // The row counter moves on only with the value, after the label has used the same row.
    grid->addWidget(value, row++, 1);
  }
  // The value column takes the spare width, so the labels stay as narrow as their texts.
  grid->setColumnStretch(1, 1);
  column->addLayout(grid);
  verdict_ = new QLabel;
  verdict_->setObjectName(QStringLiteral("verdict"));
  setFontSize(verdict_, 1.1, true);
  limitedBy_ = secondary(new QLabel);
  limitedBy_->setObjectName(QStringLiteral("limitedBy"));
  setFontSize(limitedBy_, 0.85, false);
  guarantee_ = secondary(new QLabel);
  guarantee_->setObjectName(QStringLiteral("guarantee"));
  guarantee_->setWordWrap(true);
  setFontSize(guarantee_, 0.85, false);
  column->addWidget(verdict_);
  column->addWidget(limitedBy_);
  column->addWidget(guarantee_);
  return block;
}

// Brings every widget in line with the model and can run any number of times, since it reads the
// model afresh and adds no widgets. A new part that shows text or depends on the model must be
// updated here, or it will miss language changes.
void SystemCheckView::refresh() {
  const SystemCheckModel& m = *model_;
  const TALVENCheckSurvey& survey = m.survey();

  title_->setText(text("check_title"));
  intro_->setText(text("check_intro"));
  required_->setText(text("sv_required"));
  // The hash keys are themselves the text keys, so no second table is needed.
  for (auto it = rowLabels_.cbegin(); it != rowLabels_.cend(); ++it) it.value()->setText(talvenLocalized(it.key()));
  for (const TextRow& row : textRows) {
    QLineEdit* field = fields_.value(QString::fromLatin1(row.key));
    // Only a change from elsewhere is written back, so typing keeps its cursor.
    if (field->text() != survey.*row.field) field->setText(survey.*row.field);
  }
  // The rig names are shown as they are stored, while the other three pickers look up a label for
  // each value. All are refilled on each pass because item labels do not follow the language by
  // themselves.
  fillPicker(rig_, rigChoices(), [](const QString& value) { return value; }, survey.rig);
  fillPicker(storage_, storageValues(), [](const QString& v) { return talvenLocalized(storageLabelKey(v)); },
             survey.storage);
  fillPicker(useCase_, useCaseChoices(), [](const QString& v) { return talvenLocalized(useCaseLabelKey(v)); },
             survey.useCase);
  fillPicker(timeframe_, timeframeChoices(), [](const QString& v) { return talvenLocalized(timeframeLabelKey(v)); },
             survey.timeframe);
  // The free-text rows show only while their picker stands on "other". Hiding a row leaves its
  // text in the survey, so it is there again if the user switches back.
  const bool rigOther = survey.rig == u"other";
  const bool useOther = survey.useCase == u"other";
  rowLabels_.value(QStringLiteral("sv_rig_other"))->setVisible(rigOther);
  fields_.value(QStringLiteral("sv_rig_other"))->setVisible(rigOther);
  rowLabels_.value(QStringLiteral("sv_uc_other_txt"))->setVisible(useOther);
  fields_.value(QStringLiteral("sv_uc_other_txt"))->setVisible(useOther);

  storageText_->setText(text("sv_storage_warn"));
  storageBanner_->setVisible(m.storageWarning());
  restartText_->setText(text("check_needs_restart"));
  restartBanner_->setVisible(m.needsRestart());

  progress_->setVisible(m.running());
  caption_->setVisible(m.running());
  // The clamp keeps the value inside the bar's range; a fraction of 0.456 becomes 456.
  progress_->setValue(int(std::lround(std::clamp(m.pct(), 0.0, 1.0) * 1000)));
  // The caption cuts the percentage off instead of rounding it: 0.456 reads 45, and 0.999 reads
  // 99, so 100 appears only once the fraction reaches 1.
  caption_->setText(talvenLocalizedFormat(QStringLiteral("check_progress"),
                                          {m.phase(), qlonglong(std::trunc(m.pct() * 100))}));

  const std::optional<TALVENCheckResult>& res = m.res();
  result_->setVisible(res.has_value());
  // The block's texts are set only when there is a result; until then it is hidden and its labels
  // may stay empty.
  if (res) {
    for (const ResultRow& row : resultRows) {
      const QString key = QString::fromLatin1(row.key);
      resultLabels_.value(key)->setText(talvenLocalized(key));
      resultValues_.value(key)->setText(row.value(*res));
    }
    // The verdict's code becomes part of the text key, so "BELOW_1024" looks up
    // "verdict_BELOW_1024". A new verdict or limit code therefore needs a text under the matching
    // key.
    verdict_->setText(talvenLocalizedFormat(QStringLiteral("verdict_") + QString::fromStdString(res->verdict),
                                            {qlonglong(res->maxObjects)}));
    QPalette palette = verdict_->palette();
    // Red is for the one verdict below 1024; any other verdict gets orange.
    palette.setColor(QPalette::WindowText, res->verdict == "BELOW_1024" ? kRed : kOrange);
    verdict_->setPalette(palette);
    limitedBy_->setText(
        talvenLocalizedFormat(QStringLiteral("limited_by_") + QString::fromStdString(res->limitedBy), {}));
    guarantee_->setText(talvenLocalizedFormat(QStringLiteral("check_guarantee"), {qlonglong(checkGuaranteed)}));
  }

  run_->setText(text("check_run"));
  reveal_->setText(text("check_reveal"));
  mail_->setText(text("check_mail"));
  run_->setEnabled(m.canRun());
  // Revealing needs the written file as well as a result, while mailing is offered as soon as
  // there is a result.
  reveal_->setVisible(res && m.jsonURL());
  mail_->setVisible(res.has_value());
}
