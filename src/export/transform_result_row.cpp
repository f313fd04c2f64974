/*
 * Turns one result into a row of widgets and formats its numbers. The constructor adds the parts
 * from left to right, leaving out the count, note and reveal button when the row has no use for
 * them. It then gives keepStyled a closure with what depends on the theme or the language; the
 * fixed orange and the secondary colour of the peak are set once. What the closures need is copied
 * out of the TfRow, which therefore need not outlive the constructor.
 */
#include "export/transform_result_row.h"

#include "app/control_symbol.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "core/reveal.h"
#include "export/transform_styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

using namespace transformstyle;

namespace {

// A width of 0 leaves the label at its natural size, as the count and the note use it.
QLabel* fixedLabel(QWidget* parent, const char* name, const QString& text, const QFont& font, int width,
                   Qt::Alignment alignment) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  label->setFont(font);
  if (width > 0) label->setFixedWidth(width);
  label->setAlignment(alignment | Qt::AlignVCenter);
  return label;
}

}  // namespace

QString TransformResultRow::loudnessText(const TfRow& row) {
  // The negated comparison also catches NaN, which "<= -70" would let through. An input of -23
  // with an output of -16 gives "-23.0→-16.0"; an input of exactly -70 gives the dash.
  if (!(row.lufsIn > -70)) return QStringLiteral("—");
  return QString::asprintf("%.1f→%.1f", double(row.lufsIn), double(row.lufsOut));
}

// The plus flag writes the sign of a raise too: 3 gives "+3.0 dB", -2.5 gives "-2.5 dB".
QString TransformResultRow::gainText(const TfRow& row) { return QString::asprintf("%+.1f dB", double(row.gain)); }

QString TransformResultRow::peakText(const TfRow& row) { return QString::asprintf("pk %.1f", double(row.peakIn)); }

TransformResultRow::TransformResultRow(const TfRow& row, QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(12, 6, 12, 6);
  layout->setSpacing(10);

  auto* status = new QLabel(this);
  status->setObjectName(QStringLiteral("status"));
  const QString symbol = row.ok ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("xmark.octagon.fill");
  status->setProperty("symbol", symbol);
  layout->addWidget(status);

  auto* name = new MiddleElidedLabel(this);
  name->setObjectName(QStringLiteral("name"));
  name->setFont(monospacedFont(kBody));
  name->setFixedWidth(160);
  // Comes after the font and the width because the text is cut with both, and a later setFont()
  // would not cut it again.
  name->setFullText(row.name);
  layout->addWidget(name);

  // Must stay the same test as in loudnessText(), or the dash would get the font and colour of a
  // measured value.
  const bool measured = row.lufsIn > -70;
  QLabel* loudness = fixedLabel(this, "loudness", loudnessText(row), monospacedFont(kCaption), 100, Qt::AlignRight);
  if (!measured) loudness->setFont(pointFont(kCaption));
  layout->addWidget(loudness);
  QLabel* gain = fixedLabel(this, "gain", gainText(row), monospacedFont(kCaption), 70, Qt::AlignRight);
  layout->addWidget(gain);
  QLabel* peak = fixedLabel(this, "peak", peakText(row), pointFont(kCaption2), 65, Qt::AlignRight);
  setTextColour(peak, secondary());
  layout->addWidget(peak);
  QLabel* count = nullptr;
  // A single file gets no "×1": count stays null, and the styling closure tests for that.
  if (row.files >= 2) {
    count = fixedLabel(this, "count", QStringLiteral("×") + QString::number(row.files), pointFont(kCaption2), 0,
                       Qt::AlignLeft);
    layout->addWidget(count);
  }
  if (!row.note.isEmpty()) {
    QLabel* note = fixedLabel(this, "note", row.note, pointFont(kCaption2), 0, Qt::AlignLeft);
    setTextColour(note, orange());
    layout->addWidget(note);
  }
  layout->addStretch(1);
  QPushButton* reveal = nullptr;
  if (row.url) {
    reveal = new QPushButton(this);
    reveal->setObjectName(QStringLiteral("reveal"));
    reveal->setFlat(true);
    reveal->setCursor(Qt::PointingHandCursor);
    // A copy for the click handler, which runs long after the reference to the row may have ended.
    const QString url = *row.url;
    connect(reveal, &QPushButton::clicked, this, [url] { revealInFinder(url); });
    layout->addWidget(reveal);
  }

  // Copied so that the closure below captures one bool; naming row inside it would capture a copy
  // of the whole TfRow.
  const bool ok = row.ok;
  keepStyled(*this, [=, this] {
    const QColor accent2 = themeColor(QStringLiteral("accent2"));
    status->setPixmap(controlSymbol(symbol, 14, ok ? accent2 : red(), devicePixelRatioF()));
    setTextColour(loudness, measured ? accent2 : secondary());
    setTextColour(gain, themeColor(QStringLiteral("glow")));
    if (count) setTextColour(count, themeColor(QStringLiteral("accent")));
    if (reveal) {
      reveal->setText(talvenLocalized(QStringLiteral("convh_reveal")));
      setTextColour(reveal, themeColor(QStringLiteral("accent")));
    }
  });
}
