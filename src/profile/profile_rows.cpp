/*
 * Makes the small styled parts from which the profile tabs are put together: labels, labelled
 * rows, dividers, fonts and column layouts. The functions keep no state between calls. Widgets are
 * returned without a parent, and the layout the caller adds them to gives them one. Colours go
 * into style sheets, with cssColor turning a QColor into their notation.
 */
#include "profile/profile_rows.h"
#include "profile/profile_columns.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

QString cssColor(const QColor& color) {
  // The alpha goes out as a fraction with three decimals, so 77 of 255 becomes 0.302.
  // QString::number writes a decimal point in any locale, as style sheets need.
  return QStringLiteral("rgba(%1, %2, %3, %4)")
      .arg(color.red())
      .arg(color.green())
      .arg(color.blue())
      .arg(QString::number(color.alphaF(), 'f', 3));
}

QFont monoFont(qreal pointSize, QFont::Weight weight) {
  QFont font(QStringLiteral("monospace"));
  // Lets Qt choose another fixed-width font where no family is called monospace.
  font.setStyleHint(QFont::Monospace);
  font.setPointSizeF(pointSize);
  font.setWeight(weight);
  return font;
}

QLabel* sectionHeader(const QString& text) {
  auto* label = new QLabel(text.toUpper());
  QFont font = monoFont(10, QFont::Medium);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 2);
  label->setFont(font);
  label->setStyleSheet(QStringLiteral("color: %1; padding-bottom: 2px;").arg(cssColor(profileI4)));
  return label;
}

QLabel* secondaryLabel(const QString& text) {
  auto* label = new QLabel(text);
  label->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 0.6); font-size: 11pt;"));
  return label;
}

QWidget* labeledRow(const QString& label, QWidget* control) {
  auto* row = new QWidget;
  auto* layout = new QVBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(3);
  layout->addWidget(secondaryLabel(label));
  // Left alignment keeps the control at its own width instead of stretching it across the row.
  layout->addWidget(control, 0, Qt::AlignLeft);
  return row;
}

QLabel* hintText(const QString& text, int points) {
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  label->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 0.5); font-size: %1pt;").arg(points));
  return label;
}

QWidget* sheetDivider(int inset) {
  auto* holder = new QWidget;
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, inset, 0, inset);
  auto* line = new QFrame;
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 0.3);"));
  layout->addWidget(line);
  return holder;
}

QLocale sheetLocale() {
  // Keeps the user's decimal mark but drops the thousands mark: 1234.5 appears as 1234,5 in
  // German.
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale;
}

QWidget* twoColumns(QWidget* left, QWidget* right) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(28);
  layout->addWidget(left, 1, Qt::AlignTop);
  layout->addWidget(right, 1, Qt::AlignTop);
  return row;
}

QVBoxLayout* sectionColumn(QWidget* holder, int spacing) {
  // holder must have no layout yet, because a widget accepts only one.
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  layout->setAlignment(Qt::AlignTop);
  return layout;
}
