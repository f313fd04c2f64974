/*
 * Builds the results panel from widgets that are made once and thrown away. The constructor lays
 * out only two empty containers, one for the chips and one for the table, and registers rebuild()
 * with keepStyled; rebuild() empties both and fills them from the model. refresh() is the entry
 * for model changes and compares the rows with the copy in shown_, so an unchanged model costs no
 * redraw. The helpers above the class each make one widget and read its text and label colours at
 * that moment, which is why a new theme or language needs a full rebuild.
 */
#include "syscheck/convert_results.h"

#include "analysis/tool_table_cell.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "core/reveal.h"
#include "export/transform_styles.h"
#include "syscheck/convert_hub_model.h"
#include "tools/common/severity.h"
#include "tools/common/tool_pane_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The header takes these two widths from resultColumns() and resultLine() sets them on its own
// cells, so titles and cells stay in line only while both use the same constants.
constexpr int kFileWidth = 200;
constexpr int kActionWidth = 84;
constexpr int kCellInset = 3;

// The table's columns after the file and action columns' own cells.
const std::vector<ToolTableColumn>& resultColumns() {
  // The order matters: resultLine() reads entries 2, 3 and 4 by index for its verified, size and
  // time cells, so a column put in before them must move that offset too. The last entry has no
  // title and a width of 0; in the rows that space holds a stretch and the reveal button.
  static const std::vector<ToolTableColumn> columns{
      {QStringLiteral("convh_col_file"), kFileWidth, Qt::AlignLeft | Qt::AlignVCenter},
      {QStringLiteral("convh_col_action"), kActionWidth, Qt::AlignLeft | Qt::AlignVCenter},
      {QStringLiteral("convh_col_verified"), 140, Qt::AlignLeft | Qt::AlignVCenter},
      {QStringLiteral("convh_col_size"), 70, Qt::AlignRight | Qt::AlignVCenter},
      {QStringLiteral("convh_col_time"), 64, Qt::AlignRight | Qt::AlignVCenter},
      {QString(), 0, Qt::AlignLeft | Qt::AlignVCenter}};
  return columns;
}

QString resultText(const char* key) { return talvenLocalized(QLatin1String(key)); }

// Symbol and value: "textPrimary" while the status is "ok", its own colour otherwise.
QColor resultStatusInk(const QString& status) {
  return status == QLatin1String("ok") ? themeColor(QStringLiteral("textPrimary")) : severityColor(status);
}

// One metric: the label over the status symbol and the value, on a "surface" plate.
QWidget* resultChip(const char* labelKey, const QString& value, const QString& status) {
  // The chip has no parent yet; the layout that rebuild() adds it to gives it one. Its object name
  // is the label key and its status is kept as a property, so a chip can be found and its state
  // read without looking at colours.
  auto* chip = new ToolCard(toolRole(QStringLiteral("surface")));
  chip->setRadius(6);
  chip->setObjectName(QLatin1String(labelKey));
  chip->setProperty("status", status);
  auto* column = new QVBoxLayout(chip);
  column->setContentsMargins(10, 7, 10, 7);
  column->setSpacing(2);
  column->addWidget(toolLabel(QLatin1String(labelKey), chip));
  auto* line = new QHBoxLayout;
  line->setSpacing(4);
  // Worked out once and copied into the symbol's colour function, so symbol and value share one
  // colour until the chip is built again.
  const QColor ink = resultStatusInk(status);
  line->addWidget(new ToolSymbolLabel(
                      severityIcon(status), 9, [ink] { return ink; }, chip),
                  0, Qt::AlignVCenter);
  auto* shown = new QLabel(value, chip);
  shown->setObjectName(QStringLiteral("value"));
  shown->setFont(monospacedFont(14, QFont::Medium));
  setTextColour(shown, ink);
  line->addWidget(shown, 0, Qt::AlignVCenter);
  line->addStretch(1);
  column->addLayout(line);
  return chip;
}

// A row's action: its resultText key and its colour.
std::pair<const char*, QColor> resultActionLook(const ConvBatchRow& row) {
  // "copied" is tested first and keeps its own colour whatever row.ok says. For the rest, text and
  // colour are chosen apart: the action picks the text, with every value but "failed" reading as
  // converted, and row.ok picks the colour.
  if (row.action == QLatin1String("copied")) return {"convh_act_copied", themeColor(QStringLiteral("glow"))};
  const QColor plain = row.ok ? themeColor(QStringLiteral("textDim")) : severityColor(QStringLiteral("fail"));
  return {row.action == QLatin1String("failed") ? "convh_act_failed" : "convh_act_converted", plain};
}

// A 1-point rule in "line".
class ResultRule : public QWidget {
 public:
  // Only the height is fixed; the table's layout stretches the rule to its full width.
  ResultRule() { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), themeColor(QStringLiteral("line"))); }
};

// Fills one line from left to right: the file cell, the action, three cells sized by
// resultColumns(), a stretch, and the reveal button. The line is returned without a parent and
// belongs to the table once rebuild() adds it.
QWidget* resultLine(const ConvBatchRow& row) {
  auto* line = new QWidget;
  line->setObjectName(QStringLiteral("resultLine"));
  line->setProperty("rowID", row.id);
  auto* cells = new QHBoxLayout(line);
  cells->setContentsMargins(10, 5, 10, 5);
  cells->setSpacing(0);

  const QString status = row.ok ? QStringLiteral("ok") : QStringLiteral("fail");
  // Symbol and name share one widget of fixed width, so together they fill exactly the first
  // column. The name has the only stretch and gets what the symbol and the gap of 5 leave of the
  // 200.
  auto* file = new QWidget(line);
  file->setFixedWidth(kFileWidth);
  auto* fileCells = new QHBoxLayout(file);
  fileCells->setContentsMargins(0, 0, 0, 0);
  fileCells->setSpacing(5);
  const QColor statusColour = severityColor(status);
  auto* symbol = new ToolSymbolLabel(
      severityIcon(status), 9, [statusColour] { return statusColour; }, file);
  symbol->setObjectName(QStringLiteral("status"));
  fileCells->addWidget(symbol, 0, Qt::AlignVCenter);
  auto* name = new MiddleElidedLabel(file);
  name->setObjectName(QStringLiteral("name"));
  name->setFont(monospacedFont(11));
  name->setFullText(row.name);
  setTextColour(name, themeColor(QStringLiteral("textPrimary")));
  fileCells->addWidget(name, 1);
  cells->addWidget(file);

  const auto [actionKey, actionColour] = resultActionLook(row);
  auto* action = new QLabel(resultText(actionKey), line);
  action->setObjectName(QStringLiteral("action"));
  action->setFixedWidth(kActionWidth);
  action->setFont(monospacedFont(11));
  setTextColour(action, actionColour);
  cells->addWidget(action);

  const std::vector<ToolTableColumn>& columns = resultColumns();
  const QString texts[] = {row.verified, row.size, convMsText(row.ms)};
  const char* names[] = {"verified", "size", "time"};
  for (int i = 0; i < 3; ++i) {
    // Skips the file and action columns, which were placed above: i = 0 gives column 2, 140 wide,
    // and i = 2 gives column 4, 64 wide. texts, names and these columns must keep the same order.
    const ToolTableColumn& column = columns[size_t(i) + 2];
    QWidget* cell = toolTableCell(texts[i], column.width, column.alignment, line);
    cell->setObjectName(QLatin1String(names[i]));
    // The same inset is handed to the header in rebuild(), so values stand under their titles.
    cell->setContentsMargins(kCellInset, 0, kCellInset, 0);
    cell->setFont(monospacedFont(11));
    setTextColour(cell, themeColor(QStringLiteral("textPrimary")));
    cells->addWidget(cell);
  }
  // Takes the spare width, which keeps the button at the right edge however wide the table is.
  cells->addStretch(1);
  auto* reveal = new QPushButton(resultText("convh_reveal"), line);
  reveal->setObjectName(QStringLiteral("convh_reveal"));
  reveal->setFlat(true);
  reveal->setCursor(Qt::PointingHandCursor);
  reveal->setFont(pointFont(10));
  setTextColour(reveal, themeColor(QStringLiteral("accent")));
  // The URL is copied because row refers into the model's rows, which may change while this line
  // is still on screen. With the line as context, the connection ends when the line is deleted.
  QObject::connect(reveal, &QPushButton::clicked, line, [url = row.url] { revealInFinder(url); });
  cells->addWidget(reveal, 0, Qt::AlignVCenter);
  return line;
}

}  // namespace

// Only a reference to the model is kept, so the model must outlive the panel.
ConvertResults::ConvertResults(const ConvertHubModel& model, QWidget* parent) : QWidget(parent), m_(model) {
  setObjectName(QStringLiteral("results"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  chips_ = new QHBoxLayout;
  chips_->setSpacing(8);
  column->addLayout(chips_);
  auto* table = new ToolCard(toolRole(QStringLiteral("surface")), toolRole(QStringLiteral("line")), this);
  table->setObjectName(QStringLiteral("resultTable"));
  lines_ = new QVBoxLayout(table);
  lines_->setContentsMargins(0, 0, 0, 0);
  // No gap between lines: the ResultRule after each row does the separating.
  lines_->setSpacing(0);
  column->addWidget(table);
  // New colours and texts draw the panel anew.
  keepStyled(*this, [this] { rebuild(); });
}

void ConvertResults::refresh() {
  // built_ covers the first call with an empty model: shown_ is empty too, so the comparison alone
  // would find no difference and the chips and header would not appear. Only the rows are
  // compared, not the totals.
  if (!built_ || shown_ != m_.rows()) rebuild();
}

void ConvertResults::rebuild() {
  built_ = true;
  shown_ = m_.rows();
  // takeAt() hands over the layout item but not the widget in it, so both are deleted. They go at
  // once, not later, so old and new lines never stand in the layout together. The casts give the
  // list one common element type.
  for (QLayout* layout : {static_cast<QLayout*>(chips_), static_cast<QLayout*>(lines_)})
    while (QLayoutItem* item = layout->takeAt(0)) {
      delete item->widget();
      delete item;
    }
  const int ok = m_.okCount();
  const int failed = m_.failCount();
  // Zero passed files shows as "warn" and zero failed files as "ok". With 3 passed and 0 failed
  // both chips are "ok"; with no rows at all the first warns and the second does not. The equal
  // stretch of 1 lets the four chips share the width.
  chips_->addWidget(
      resultChip("convh_m_ok", QString::number(ok), ok > 0 ? QStringLiteral("ok") : QStringLiteral("warn")), 1);
  chips_->addWidget(
      resultChip("convh_m_failed", QString::number(failed), failed > 0 ? QStringLiteral("fail") : QStringLiteral("ok")),
      1);
  chips_->addWidget(resultChip("convh_m_copied", QString::number(m_.copiedCount()), QStringLiteral("ok")), 1);
  chips_->addWidget(resultChip("convh_m_time", convTotalTimeText(m_.totalMs()), QStringLiteral("ok")), 1);

  auto* header = new ToolTableHeader(resultColumns(), 10, nullptr, kCellInset);
  header->setContentsMargins(10, 1, 10, 0);  // with its own 4 and rule: 5 around the titles
  lines_->addWidget(header);
  // A rule follows every row, the last one included. With no rows the table is just its header.
  for (const ConvBatchRow& row : m_.rows()) {
    lines_->addWidget(resultLine(row));
    lines_->addWidget(new ResultRule);
  }
}
