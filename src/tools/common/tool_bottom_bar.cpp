/*
 * Lays out one row of two inner layouts with a stretch between them, so what is added at one end
 * does not disturb the order at the other. A button's keys all go through addKey to the one
 * ToolPaneKeys made for the pane, and a key press ends in the button's click(), so key and mouse
 * run the same clicked handlers.
 */
#include "tools/common/tool_bottom_bar.h"

#include "app/theme_manager.h"
#include "app/tool_pane_keys.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "export/transform_styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

ToolBottomBar::ToolBottomBar(QWidget& pane, QWidget* parent)
    : QWidget(parent), keys_(new ToolPaneKeys(pane, ToolPaneKeys::Reach::focusInside)) {
  setObjectName(QStringLiteral("bottomBar"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  leading_ = new QHBoxLayout;
  leading_->setSpacing(10);
  row->addLayout(leading_);
  row->addStretch(1);
  buttons_ = new QHBoxLayout;
  buttons_->setSpacing(10);
  row->addLayout(buttons_);
}

QLabel* ToolBottomBar::addWarning() {
  auto* warning = new QLabel(this);
  warning->setObjectName(QStringLiteral("warning"));
  warning->setFont(pointFont(11));
  leading_->addWidget(warning);
  return warning;
}

QPushButton* ToolBottomBar::addButton(const QString& labelKey, const QKeySequence& key, bool mainAction) {
  auto* button = new QPushButton(this);
  button->setObjectName(labelKey);
  button->setFont(pointFont(11));
  // With an empty key no language handler is set up, so the text the pane gives the button is not
  // overwritten from here.
  if (!labelKey.isEmpty())
    followLanguage(*button, [button, labelKey] { button->setText(talvenLocalized(labelKey)); });
  if (!key.isEmpty()) {
    button->setToolTip(key.toString(QKeySequence::NativeText));
    addKey(*button, key);
  }
  if (mainAction) keepStyled(*button, [button] { styleProminentButton(*button, themeColor(QStringLiteral("accent"))); });
  buttons_->addWidget(button);
  return button;
}

void ToolBottomBar::addKey(QPushButton& button, const QKeySequence& key) {
  // The functions given to keys_ hold a QPointer, which turns null when the button is destroyed.
  const QPointer<QPushButton> target(&button);
  keys_->add(key, [target] { target->click(); },
             [target] { return target && target->isEnabled() && target->isVisible(); });
}
