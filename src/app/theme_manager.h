#pragma once
// The current theme that every view observes; the settings choose it by the
// theme id. Main thread only.
#include "app/theme.h"

#include <QColor>
#include <QObject>

class ThemeManager : public QObject {
  Q_OBJECT
  Q_PROPERTY(TLVTheme theme READ theme WRITE setTheme NOTIFY themeChanged)

 public:
  // Starts with the catalogue's first theme.
  explicit ThemeManager(const TLVThemeCatalog& catalog, QObject* parent = nullptr);
  static ThemeManager& shared();

  const TLVTheme& theme() const { return theme_; }
  void setTheme(const TLVTheme& theme);
  // The catalogue's theme of that id (its first theme when none has it).
  void selectTheme(const QString& id);

 Q_SIGNALS:
  void themeChanged();

 private:
  const TLVThemeCatalog& catalog_;
  TLVTheme theme_;
};

// The colour of a role in a theme; magenta when the theme lacks the role.
QColor themeColor(const TLVTheme& theme, const QString& role);
// The colour of a role in the shared manager's current theme.
QColor themeColor(const QString& role);
