/*
 * Builds the badge as a symbol beside a text on a tinted plate, and recolours all three when a new
 * verdict arrives. The colour functions read verdict_ at the time they are called, so showVerdict
 * stores the new word before it touches the symbol or the text.
 */
#include "tools/common/tool_verdict_badge.h"

#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "tools/common/severity.h"

#include <QHBoxLayout>

ToolVerdictBadge::ToolVerdictBadge(QWidget* parent)
    : ToolCard([this] { return withOpacity(severityColor(verdict_), 0.14); }, {}, parent) {
  setObjectName(QStringLiteral("verdictBadge"));
  setRadius(6);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 5, 10, 5);
  row->setSpacing(6);
  symbol_ = new ToolSymbolLabel(severityIcon(verdict_), 12, [this] { return severityColor(verdict_); }, this);
  symbol_->setObjectName(QStringLiteral("verdictSymbol"));
  row->addWidget(symbol_);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("verdictText"));
  text_->setFont(monospacedFont(11, QFont::DemiBold));
  row->addWidget(text_);
  keepStyled(*this, [this] { setTextColour(text_, severityColor(verdict_)); });
}

void ToolVerdictBadge::showVerdict(const QString& verdict, const QString& text) {
  verdict_ = verdict;
  // The colour function is handed over again along with the new icon; it reads the verdict_ stored
  // just above.
  symbol_->setSymbol(severityIcon(verdict), [this] { return severityColor(verdict_); });
  text_->setText(text);
  setTextColour(text_, severityColor(verdict_));
  // The header's row sizes the badge from its cached hint; a new text asks it again.
  text_->setMinimumWidth(text_->sizeHint().width());
  // The text's minimum width is set first, so that the layout asks again with the new width in
  // place.
  updateGeometry();
  update();
}
