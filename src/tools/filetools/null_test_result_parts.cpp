/*
 * Builds two small cards that show a verdict word as symbol, text and colour. Each keeps its
 * current word in a member, and the colour functions handed out in the constructor read that
 * member when called, so one stored word drives symbol and text alike. The show methods therefore
 * store the new word first and set the symbol, text and colour after it.
 */
#include "tools/filetools/null_test_result_parts.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "tools/common/severity.h"
#include "tools/filetools/null_test_rules.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

QColor severityRoleColour(const std::string& role) { return severityColor(QString::fromStdString(role)); }

}  // namespace

// The plate's colour function reads role_, which is initialised only after the ToolCard base, so
// it may first be called once the base constructor has returned.
NullVerdictBadge::NullVerdictBadge(QWidget* parent)
    : ToolCard([this] { return withOpacity(severityRoleColour(role_), 0.14); }, {}, parent) {
  setObjectName(QStringLiteral("verdictBadge"));
  setRadius(6);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 5, 10, 5);
  row->setSpacing(6);
  symbol_ = new ToolSymbolLabel(
      severityIcon(QStringLiteral("ok")), 12, [this] { return severityRoleColour(role_); }, this);
  row->addWidget(symbol_);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("verdictText"));
  text_->setFont(monospacedFont(11, QFont::DemiBold));
  row->addWidget(text_);
  keepStyled(*this, [this] { setTextColour(text_, severityRoleColour(role_)); });
}

void NullVerdictBadge::showVerdict(const std::string& role, const QString& text) {
  role_ = role;
  symbol_->setSymbol(severityIcon(QString::fromStdString(role)), [this] { return severityRoleColour(role_); });
  text_->setText(text);
  setTextColour(text_, severityRoleColour(role_));
  // The header's row sizes the badge from its cached hint; a new text asks it again.
  text_->setMinimumWidth(text_->sizeHint().width());
  updateGeometry();
  // The plate's tint also depends on role_, so the card itself needs a repaint, not just its
  // labels.
  update();
}

NullMeasureTile::NullMeasureTile(const QString& labelKey, QWidget* parent)
    : ToolCard(toolRole(QStringLiteral("surface")), {}, parent) {
  setObjectName(labelKey + QStringLiteral("_tile"));
  setRadius(6);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 7, 10, 7);
  column->setSpacing(4);
  column->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  column->addWidget(toolLabel(labelKey, this));
  auto* row = new QHBoxLayout;
  row->setSpacing(5);
  symbol_ = new ToolSymbolLabel(
      severityIcon(QStringLiteral("ok")), 9, [this] { return severityRoleColour(status_); }, this);
  row->addWidget(symbol_);
  value_ = new QLabel(this);
  value_->setObjectName(QStringLiteral("value"));
  value_->setFont(monospacedFont(13, QFont::Medium));
  row->addWidget(value_);
  row->addStretch(1);
  column->addLayout(row);
  keepStyled(*this, [this] {
    // An "ok" value stays in the plain text colour, so that only remarkable values stand out.
    // showMeasure applies the same choice; change both together.
    setTextColour(value_, status_ == "ok" ? themeColor(QStringLiteral("textPrimary")) : severityRoleColour(status_));
  });
}

// Ignores measure.labelKey: the label is fixed at construction, so the caller must hand each tile
// the measure of its own kind.
void NullMeasureTile::showMeasure(const NullTestMeasure& measure) {
  status_ = measure.status;
  symbol_->setSymbol(severityIcon(QString::fromStdString(status_)), [this] { return severityRoleColour(status_); });
  value_->setText(measure.value);
  setTextColour(value_, status_ == "ok" ? themeColor(QStringLiteral("textPrimary")) : severityRoleColour(status_));
}
