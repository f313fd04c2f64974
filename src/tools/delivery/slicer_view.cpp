/*
 * Builds the pane once and from then on redraws it from the model. User actions go one way, into
 * the model's setters and jobs; the model answers with its changed signal, and refresh then reads
 * the whole state and sets visibility, texts, tags and enabled buttons from it. The widgets
 * therefore hold no state of their own beyond text being typed and shownIds_, the job ids the
 * table currently shows. Because refresh also runs for each progress report, it leaves a focused
 * field alone and rebuilds the table lines only when those ids differ.
 */
#include "tools/delivery/slicer_view.h"

#include "analysis/tool_table_cell.h"
#include "app/theme_manager.h"
#include "app/value_text.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "core/number_text.h"
#include "export/transform_styles.h"
#include "inspector/inspector_rows.h"
#include "tools/common/qt_text.h"
#include "tools/common/severity.h"
#include "tools/common/tool_bottom_bar.h"
#include "tools/common/tool_pane_parts.h"
#include "tools/delivery/slicer_model.h"
#include "tools/delivery/stem_doc_rows.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The item data role under which fillTable keeps a job's id as text.
constexpr int kSlicerIdRole = Qt::UserRole;
constexpr int kSlicerTableMinimumHeight = 140;
// This width and the two below serve both the header in buildTable and the cells in jobRow, which
// keeps the columns in line.
constexpr int kSourceWidth = 200;
constexpr int kSlicerLengthWidth = 80;
constexpr int kCutsWidth = 60;

// A control under its caption.
QWidget* captionedControl(const QString& key, QWidget* control, QWidget* parent) {
  auto* column = new QWidget(parent);
  auto* lines = new QVBoxLayout(column);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(3);
  lines->addWidget(toolLabel(key, column));
  // The layout makes the control a child of the column, which gives an owner to controls built
  // without a parent, such as the time format and the menus. The left alignment keeps a control at
  // its own width instead of stretching it.
  lines->addWidget(control, 0, Qt::AlignLeft);
  return column;
}

QLabel* dimLabel(const QString& text, int points, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(pointFont(points));
  // The colour is looked up inside the callback, so each run uses the theme in force at that
  // moment.
  keepStyled(*label, [label] { setTextColour(label, themeColor(QStringLiteral("textDim"))); });
  return label;
}

// A number as the user's locale writes it, shortest form.
QString localeNumber(double value) { return QLocale().toString(value, 'g', QLocale::FloatingPointShortest); }

// A cell's text colour. Inside a list a label would draw in the view's text
// role (the list's own), so it is told to draw in its window text.
void colourCell(QLabel& label, const QColor& colour) {
  label.setForegroundRole(QPalette::WindowText);
  setTextColour(&label, colour);
}

// One job's row: status and name, length, cut count, and its error, span or "nothing found".
QWidget* jobRow(const TLVCutJob& job, QWidget* parent) {
  // The row reads its theme colours and texts once, while it is built. A change of theme or
  // language therefore needs new rows, which the constructor forces by emptying shownIds_.
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("jobRow"));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(4, 3, 4, 3);
  line->setSpacing(0);
  const QFont font = monospacedFont(11);
  const QColor primary = themeColor(QStringLiteral("textPrimary"));
  const QString status = SlicerModel::jobStatus(job);

  auto* source = new QWidget(row);
  source->setFixedWidth(kSourceWidth);
  auto* sourceLine = new QHBoxLayout(source);
  sourceLine->setContentsMargins(0, 0, 0, 0);
  sourceLine->setSpacing(6);
  // `status` is captured by value, so the callback stays valid after this function has returned.
  auto* icon = new ToolSymbolLabel(severityIcon(status), 9, [status] { return severityColor(status); }, source);
  icon->setObjectName(QStringLiteral("status"));
  sourceLine->addWidget(icon);
  auto* name = new MiddleElidedLabel(source);
  name->setObjectName(QStringLiteral("name"));
  name->setFont(font);
  name->setFullText(qs(job.name));
  colourCell(*name, primary);
  // The stretch gives the name whatever the fixed column leaves beside the icon.
  sourceLine->addWidget(name, 1);
  line->addWidget(source);

  // Adds one cell to the row; a width of 0 means the cell takes the remaining space. The captures
  // by reference are fine because the helper is used only within this function.
  const auto cell = [&](const QString& text, double width, Qt::Alignment alignment, const QColor& colour,
                        const char* objectName) {
    QWidget* c = toolTableCell(text, width, alignment, row);
    c->setObjectName(QLatin1String(objectName));
    // The cast is unchecked: it relies on toolTableCell returning a label, and a different widget
    // there would break the font and colour calls below.
    auto* label = static_cast<QLabel*>(c);
    label->setFont(font);
    colourCell(*label, colour);
    line->addWidget(c, width > 0 ? 0 : 1);
  };
  cell(qs(formatC("%.1f s", job.seconds)), kSlicerLengthWidth, Qt::AlignRight | Qt::AlignVCenter, primary, "length");
  cell(QString::number(job.cuts.size()), kCutsWidth, Qt::AlignRight | Qt::AlignVCenter, primary, "cuts");
  // Keeps the right-aligned count from touching the left-aligned text after it.
  line->addSpacing(12);
  // The error is tested first, as in jobStatus, so icon and text agree: a job with both an error
  // and cuts shows the error.
  if (!job.err.empty())
    cell(qs(job.err), 0, Qt::AlignLeft | Qt::AlignVCenter, severityColor(QStringLiteral("fail")), "span");
  else if (!job.cuts.empty())
    cell(SlicerModel::spanText(job), 0, Qt::AlignLeft | Qt::AlignVCenter, themeColor(QStringLiteral("textDim")),
         "span");
  else
    cell(talvenLocalized(QStringLiteral("sl_nothing")), 0, Qt::AlignLeft | Qt::AlignVCenter,
         severityColor(QStringLiteral("warn")), "span");
  return row;
}

}  // namespace

SlicerView::SlicerView(SlicerModel& model, QWidget* parent)
    : ToolFileListPane(QStringLiteral("slicer"), QStringLiteral("sl"), parent), model_(&model) {
  badge_ = new StemDocBadge(&header());
  badge_->setObjectName(QStringLiteral("foundBadge"));
  header().trailing()->addWidget(badge_, 0, Qt::AlignTop);

  dropZone_ = addDropZone(QStringLiteral("scissors"), slicerAudioExtensions,
                          [this](std::vector<std::string> files) { model_->addFiles(files); });
  parts()->addWidget(buildSettings());
  parts()->addWidget(buildTable(), 1);
  status_ = addStatusLine();
  buildBar();

  // Connected only now because refresh uses the badge, the settings, the table, the status line
  // and the buttons without null checks, so all of them must exist first.
  connect(model_, &SlicerModel::changed, this, [this] { refresh(); });
  // New colours and texts draw every line anew.
  keepStyled(*this, [this] {
    // With no ids remembered, fillTable sees a difference as soon as there are jobs and builds
    // their lines again in the new colours and language.
    shownIds_.clear();
    refresh();
  });
}

// Takes the field by value with only its getter and setter filled in, adds the line edit, and
// stores the result in fields_, from where refresh and takeField use it.
QWidget* SlicerView::decimalField(const QString& key, const QString& unit, Field field, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* line = new QHBoxLayout(box);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(4);
  field.edit = new QLineEdit(box);
  field.edit->setObjectName(key);
  field.edit->setFixedWidth(60);
  field.edit->setFont(monospacedFont(11));
  line->addWidget(field.edit);
  line->addWidget(dimLabel(unit, 9, box));
  fields_.push_back(field);
  // The handler keeps the index, not a reference: later calls grow fields_, which can move its
  // elements and would leave a reference dangling.
  connect(field.edit, &QLineEdit::editingFinished, this, [this, index = fields_.size() - 1] { takeField(fields_[index]); });
  return captionedControl(key, box, parent);
}

// Runs when editing ends, which also happens on leaving a field untouched. The comparison with the
// current value then avoids a needless setCfg and the redraw it causes.
void SlicerView::takeField(const Field& field) {
  // The user's own decimal mark; text that reads as no number keeps the value.
  if (const std::optional<double> typed = readTypedDouble(field.edit->text(), QLocale());
      typed && *typed != field.get(model_->cfg())) {
    TLVCutSetup cfg = model_->cfg();
    field.set(cfg, *typed);
    model_->setCfg(cfg);
  }
  // Written here as well because refresh skips a field that has the focus, and after Enter this
  // one still has it. Unreadable text is replaced by the current value in the same way.
  field.edit->setText(localeNumber(field.get(model_->cfg())));
}

QWidget* SlicerView::buildSettings() {
  auto* card = new ToolSettingsCard(this);
  card->setObjectName(QStringLiteral("settings"));
  settings_ = card;
  // Each call adds a further line to the card, so the order of the calls is the order on screen.
  const auto row = [card] {
    auto* line = new QHBoxLayout;
    line->setSpacing(12);
    card->rows()->addLayout(line);
    return line;
  };
  const QString ms = QStringLiteral("ms");
  QHBoxLayout* first = row();
  // The null pointer is the place for the line edit that decimalField creates. The accessors must
  // not capture anything, since Field stores them as plain function pointers; the casts bridge the
  // float member and the double interface.
  first->addWidget(decimalField(QStringLiteral("sl_threshold"), QStringLiteral("dB"),
                                {nullptr, [](const TLVCutSetup& s) { return double(s.thresholdDB); },
                                 [](TLVCutSetup& s, double v) { s.thresholdDB = float(v); }},
                                card));
  first->addWidget(decimalField(QStringLiteral("sl_min_silence"), ms,
                                {nullptr, [](const TLVCutSetup& s) { return s.minSilenceMs; },
                                 [](TLVCutSetup& s, double v) { s.minSilenceMs = v; }},
                                card));
  first->addWidget(decimalField(QStringLiteral("sl_min_length"), ms,
                                {nullptr, [](const TLVCutSetup& s) { return s.minLengthMs; },
                                 [](TLVCutSetup& s, double v) { s.minLengthMs = v; }},
                                card));
  // Takes up the spare width, so the fields stay together on the left.
  first->addStretch(1);
  QHBoxLayout* second = row();
  second->addWidget(decimalField(QStringLiteral("sl_pre"), ms,
                                 {nullptr, [](const TLVCutSetup& s) { return s.preRollMs; },
                                  [](TLVCutSetup& s, double v) { s.preRollMs = v; }},
                                 card));
  second->addWidget(decimalField(QStringLiteral("sl_post"), ms,
                                 {nullptr, [](const TLVCutSetup& s) { return s.postRollMs; },
                                  [](TLVCutSetup& s, double v) { s.postRollMs = v; }},
                                 card));
  second->addWidget(decimalField(QStringLiteral("sl_fade_in"), ms,
                                 {nullptr, [](const TLVCutSetup& s) { return s.fadeInMs; },
                                  [](TLVCutSetup& s, double v) { s.fadeInMs = v; }},
                                 card));
  second->addWidget(decimalField(QStringLiteral("sl_fade_out"), ms,
                                 {nullptr, [](const TLVCutSetup& s) { return s.fadeOutMs; },
                                  [](TLVCutSetup& s, double v) { s.fadeOutMs = v; }},
                                 card));
  second->addStretch(1);

  QHBoxLayout* third = row();
  // The segments start with empty labels, which the callback below fills in. Their tags are the
  // very strings stored in timeFormat, so they must not be translated.
  timeFormat_ = new InspectorSegments({{QString(), QStringLiteral("ms")}, {QString(), QStringLiteral("tc")}},
                                      QStringLiteral("ms"), [this](const QString& tag) {
                                        TLVCutSetup cfg = model_->cfg();
                                        cfg.timeFormat = tag.toStdString();
                                        model_->setCfg(cfg);
                                      });
  timeFormat_->setObjectName(QStringLiteral("timeFormat"));
  timeFormat_->setFixedWidth(200);
  followLanguage(*timeFormat_, [this] {
    timeFormat_->segment(QStringLiteral("ms"))->setText(talvenLocalized(QStringLiteral("sl_tf_ms")));
    timeFormat_->segment(QStringLiteral("tc"))->setText(talvenLocalized(QStringLiteral("sl_tf_tc")));
  });
  third->addWidget(captionedControl(QStringLiteral("sl_timefmt"), timeFormat_, card));
  std::vector<InspectorChoice> rates;
  // Each rate serves as label and tag. The tag must equal the text refresh makes from the stored
  // number: "29.97" is read as 29.97 and written back as "29.97", which finds this entry again.
  for (const char* rate : {"23.976", "24", "25", "29.97", "30"}) rates.push_back({QLatin1String(rate), QLatin1String(rate)});
  fps_ = new InspectorMenuPicker(rates, QStringLiteral("25"), [this](const QString& tag) {
    TLVCutSetup cfg = model_->cfg();
    cfg.fps = tag.toDouble();
    model_->setCfg(cfg);
  });
  fps_->setObjectName(QStringLiteral("fps"));
  fps_->setFixedWidth(90);
  // The column is kept, not just the picker, so that refresh can hide the caption along with it.
  fpsColumn_ = captionedControl(QStringLiteral("sl_fps"), fps_, card);
  third->addWidget(fpsColumn_);
  // The second text is the tag, which is read with toInt and compared with the stored number. The
  // entry labelled 32f therefore carries the tag 32; "32f" itself would read as 0.
  bits_ = new InspectorMenuPicker({{QStringLiteral("16"), QStringLiteral("16")},
                                   {QStringLiteral("24"), QStringLiteral("24")},
                                   {QStringLiteral("32f"), QStringLiteral("32")}},
                                  QStringLiteral("24"), [this](const QString& tag) {
                                    TLVCutSetup cfg = model_->cfg();
                                    cfg.bits = tag.toInt();
                                    model_->setCfg(cfg);
                                  });
  bits_->setObjectName(QStringLiteral("bits"));
  bits_->setFixedWidth(80);
  third->addWidget(captionedControl(QStringLiteral("dp_bits"), bits_, card));
  third->addStretch(1);

  auto* example = new MiddleElidedLabel(card);
  example->setObjectName(QStringLiteral("nameExample"));
  example->setFont(monospacedFont(10));
  keepStyled(*example, [example] { setTextColour(example, themeColor(QStringLiteral("textDim"))); });
  example_ = example;
  card->rows()->addWidget(example);
  return card;
}

QWidget* SlicerView::buildTable() {
  tableBox_ = new QWidget(this);
  tableBox_->setObjectName(QStringLiteral("table"));
  // The last column has width 0 and takes the rest, like the last cell of jobRow.
  list_ = toolResultTable(*tableBox_,
                          {{QStringLiteral("sl_col_source"), kSourceWidth, Qt::AlignLeft | Qt::AlignVCenter},
                           {QStringLiteral("sl_col_len"), kSlicerLengthWidth, Qt::AlignRight | Qt::AlignVCenter},
                           {QStringLiteral("sl_col_cuts"), kCutsWidth, Qt::AlignRight | Qt::AlignVCenter},
                           {QStringLiteral("sl_col_span"), 0, Qt::AlignLeft | Qt::AlignVCenter}},
                          4, QStringLiteral("slicerJobs"));
  list_->setMinimumHeight(kSlicerTableMinimumHeight);
  // The model answers a new selection with its changed signal, which leads back into fillTable;
  // the signal blocker there stops the circle.
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
    model_->setSel(toolSelectedId(*list_));
  });
  return tableBox_;
}

// The buttons call the model directly. Whether each can be pressed is settled in refresh, not
// here.
void SlicerView::buildBar() {
  ToolBottomBar* bar = addBar();
  writtenSymbol_ = new ToolSymbolLabel(severityIcon(QStringLiteral("ok")), 11,
                                       [] { return severityColor(QStringLiteral("ok")); }, bar);
  writtenSymbol_->setObjectName(QStringLiteral("writtenSymbol"));
  bar->leading()->addWidget(writtenSymbol_);
  writtenText_ = new QLabel(bar);
  writtenText_->setObjectName(QStringLiteral("written"));
  writtenText_->setFont(pointFont(11));
  localizeText(*writtenText_, QStringLiteral("sl_written"));
  bar->leading()->addWidget(writtenText_);

  addPickButton(*bar);
  clear_ = bar->addButton(QStringLiteral("cc_clear"));
  connect(clear_, &QPushButton::clicked, model_, &SlicerModel::clear);
  scan_ = bar->addButton(QStringLiteral("sl_scan"), QKeySequence(Qt::CTRL | Qt::Key_R));
  connect(scan_, &QPushButton::clicked, model_, &SlicerModel::scan);
  report_ = bar->addButton(QStringLiteral("sl_report"), QKeySequence(Qt::CTRL | Qt::Key_S));
  connect(report_, &QPushButton::clicked, model_, &SlicerModel::saveLogs);
  write_ = bar->addButton(QStringLiteral("sl_write"), QKeySequence(Qt::CTRL | Qt::Key_E), true);
  connect(write_, &QPushButton::clicked, model_, &SlicerModel::write);
}

// Safe to repeat at any time, as it derives everything from the model. It only reads, so it cannot
// set off another change.
void SlicerView::refresh() {
  const SlicerModel& m = *model_;
  const bool listed = !m.urls().empty();
  const bool idle = m.busy().isEmpty();
  badge_->setVisible(!m.jobs().empty());
  // Only an error turns the badge to "fail". A recording without cuts shows "warn" in its own row
  // but leaves the badge at "ok".
  badge_->showVerdict(m.anyError() ? QStringLiteral("fail") : QStringLiteral("ok"),
                      talvenLocalizedFormat(QStringLiteral("sl_found"), {m.totalCuts(), int(m.jobs().size())}));

  dropZone_->setVisible(!listed);
  settings_->setVisible(listed);
  // During the first scan the settings are already visible while the table waits for jobs. In a
  // later scan the previous jobs stay on show until the new ones arrive.
  tableBox_->setVisible(listed && !m.jobs().empty());
  const TLVCutSetup& cfg = m.cfg();
  // Progress reports arrive while the user types; without the focus check each would overwrite the
  // unfinished text.
  for (const Field& field : fields_)
    if (!field.edit->hasFocus()) field.edit->setText(localeNumber(field.get(cfg)));
  // A value other than "tc" is shown as "ms".
  timeFormat_->showTag(cfg.timeFormat == "tc" ? QStringLiteral("tc") : QStringLiteral("ms"));
  fpsColumn_->setVisible(cfg.timeFormat == "tc");
  // The C locale writes a decimal point like the tags do; a locale with a decimal comma would give
  // "29,97" and match no entry.
  fps_->showTag(QLocale::c().toString(cfg.fps, 'g', QLocale::FloatingPointShortest));
  bits_->showTag(QString::number(cfg.bits));
  example_->setFullText(m.nameExample());
  fillTable();

  status_->showJob(m.busy(), m.prog());
  writtenSymbol_->setVisible(m.written());
  writtenText_->setVisible(m.written());
  // Set on each refresh because a change of theme ends up here too.
  setTextColour(writtenText_, severityColor(QStringLiteral("ok")));

  // Not tied to `idle`, so a running job can be abandoned with Clear.
  clear_->setEnabled(listed);
  scan_->setEnabled(listed && idle);
  // Needs only finished jobs, so the logs of the last result can be saved while another job runs.
  report_->setEnabled(!m.jobs().empty());
  // The same two conditions as the guard at the start of the model's write.
  write_->setEnabled(m.totalCuts() > 0 && idle);
}

void SlicerView::fillTable() {
  const SlicerModel& m = *model_;
  std::vector<QUuid> ids;
  ids.reserve(m.jobs().size());
  for (const TLVCutJob& job : m.jobs()) ids.push_back(job.id);
  // Clearing the list and selecting lines would otherwise emit itemSelectionChanged, and the
  // handler would overwrite the model's selection with a passing state of the list.
  const QSignalBlocker quiet(list_);
  // Only ids are compared, so a progress report leaves the lines in place. A job whose contents
  // changed under the same id would not be redrawn.
  if (ids != shownIds_) {
    // Other jobs (or another theme or language): every line anew.
    shownIds_ = ids;
    list_->clear();
    for (const TLVCutJob& job : m.jobs()) {
      // Built without a parent because setItemWidget below hands it to the list, which then owns
      // it and deletes it on clear.
      QWidget* line = jobRow(job, nullptr);
      auto* item = new QListWidgetItem(list_);
      item->setData(kSlicerIdRole, job.id.toString());
      // The item has no text of its own, so without this hint its line would not get the height of
      // the row widget.
      item->setSizeHint(line->sizeHint());
      list_->setItemWidget(item, line);
    }
  }
  // The list has one line per entry of shownIds_, in the same order, so the index fits both. A
  // selected id that belongs to none of these jobs leaves every line unselected.
  for (int i = 0; i < list_->count(); ++i) list_->item(i)->setSelected(m.sel() && *m.sel() == shownIds_[size_t(i)]);
}
