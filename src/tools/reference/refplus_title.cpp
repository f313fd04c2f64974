/*
 * Builds a section title's label: font and object name are fixed once, while text and colour are
 * set in a keepStyled callback, so both can be looked up again.
 */
#include "tools/reference/refplus_title.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"

#include <QLabel>

QLabel* refPlusSectionTitle(const QString& key, QWidget* parent) {
  auto* title = new QLabel(parent);
  title->setObjectName(key);
  title->setFont(letterSpaced(monospacedFont(10, QFont::DemiBold), 1));
  keepStyled(*title, [title, key] {
    title->setText(talvenLocalized(key).toUpper());
    setTextColour(title, themeColor(QStringLiteral("textDim")));
  });
  return title;
}
