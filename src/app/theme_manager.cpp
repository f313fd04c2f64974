/*
 * Keeps its own copy of the current theme, announces real changes to the views and resolves role
 * names to colours.
 */
#include "app/theme_manager.h"

#include "app/color_hex.h"

ThemeManager::ThemeManager(const TLVThemeCatalog& catalog, QObject* parent)
    : QObject(parent), catalog_(catalog), theme_(catalog.themes().front()) {}

ThemeManager& ThemeManager::shared() {
  static ThemeManager* manager = new ThemeManager(TLVThemeCatalog::shared());  // lives as long as the program
  return *manager;
}

// Equality covers id, name and roles, so a theme with the same id but different colours still
// emits themeChanged.
void ThemeManager::setTheme(const TLVTheme& theme) {
  if (theme == theme_) return;
  theme_ = theme;
  Q_EMIT themeChanged();
}

void ThemeManager::selectTheme(const QString& id) { setTheme(catalog_.theme(id)); }

QColor themeColor(const TLVTheme& theme, const QString& role) {
  return colorFromHex(theme.roles.value(role, QStringLiteral("#FF00FF")));
}

QColor themeColor(const QString& role) { return themeColor(ThemeManager::shared().theme(), role); }
