/*
 * Lays one finished job out as a line of labels whose texts are set once from the result. Project,
 * format and time have fixed widths, so they line up as columns from row to row, and the note
 * takes what is left. The constructor builds the parts first and then hands their colouring to a
 * closure.
 */
#include "export/batch/batch_result_row.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "export/hub/sheet_symbol.h"
#include "export/transform_styles.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

constexpr int kMarkSize = 10;
constexpr int kProjectWidth = 200;
constexpr int kFormatWidth = 60;
constexpr int kSecondsWidth = 44;

QLabel* part(QWidget* row, const char* name, const QString& text, const QFont& font, Qt::Alignment alignment) {
  auto* label = new QLabel(text, row);
  label->setObjectName(QLatin1String(name));
  label->setFont(font);
  label->setAlignment(alignment | Qt::AlignVCenter);
  return label;
}

}  // namespace

QString BatchResultRow::secondsText(double seconds) {
  // Rounds to the nearest second, so 0.3 gives "0s" and 12.6 gives "13s", where the report cuts
  // 12.6 to 12; exactly 0, the value of a job that never started, gives no text.
  return seconds > 0 ? QString::asprintf("%.0fs", seconds) : QString();
}

BatchResultRow::BatchResultRow(const TALVENBatchResult& row, QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 2, 0, 2);
  layout->setSpacing(8);

  auto* mark = new QLabel(this);
  mark->setObjectName(QStringLiteral("mark"));
  const QString symbol = row.ok ? QStringLiteral("checkmark.circle") : QStringLiteral("xmark.circle");
  mark->setProperty("symbol", symbol);
  layout->addWidget(mark);

  auto* project = new MiddleElidedLabel(this);
  project->setObjectName(QStringLiteral("project"));
  project->setFont(monospacedFont(11));
  project->setFixedWidth(kProjectWidth);
  // A width the layout keeps (an ignored width would count as none beside its neighbours).
  project->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  project->setFullText(row.project);
  layout->addWidget(project);

  QLabel* format = part(this, "format", row.format.toUpper(), monospacedFont(10), Qt::AlignLeft);
  format->setFixedWidth(kFormatWidth);
  layout->addWidget(format);
  QLabel* seconds = part(this, "seconds", secondsText(row.seconds), monospacedFont(10), Qt::AlignRight);
  seconds->setFixedWidth(kSecondsWidth);
  layout->addWidget(seconds);
  QLabel* note = part(this, "note", row.note, pointFont(10), Qt::AlignLeft);
  // The ignored width keeps a long note from widening the row; the tooltip holds the full text
  // where the label cuts it off.
  note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  note->setToolTip(row.note);
  layout->addWidget(note, 1);

  // Copied out so that the closure captures one flag; using row inside it would copy the whole
  // result.
  const bool ok = row.ok;
  keepStyled(*this, [=, this] {
    const QColor dim = themeColor(QStringLiteral("textDim"));
    mark->setPixmap(sheetSymbol(symbol, kMarkSize, themeColor(ok ? QStringLiteral("ok") : QStringLiteral("warn")),
                                devicePixelRatioF()));
    setTextColour(project, themeColor(QStringLiteral("textPrimary")));
    for (QLabel* label : {format, seconds, note}) setTextColour(label, dim);
  });
}
