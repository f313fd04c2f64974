#pragma once
// Themes: named maps from role names ("accent", "textDim", ...) to colour
// texts, and the catalogue every theme picker and view reads. The catalogue
// is built once per process, from the user's "TALVEN/themes.json" when it
// yields a theme, else from the ten built-in themes. Main thread only.
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

#include <nlohmann/json_fwd.hpp>

struct TLVTheme {
  QString id;
  QString name;
  QMap<QString, QString> roles;  // role name to "#RRGGBB" or "#RRGGBBAA"

  bool operator==(const TLVTheme&) const = default;
};

class TLVThemeCatalog {
 public:
  // Reads the user's theme file once.
  TLVThemeCatalog();
  static TLVThemeCatalog& shared();

  const QList<TLVTheme>& themes() const { return themes_; }
  // The first theme of that id (exact case); the first theme when none has it.
  const TLVTheme& theme(const QString& id) const;

  // The themes of the user's file when it yields one, else the built-in ones.
  static QList<TLVTheme> themesFrom(const std::optional<QString>& userText);
  // The user's theme file as UTF-8 text; none when it is missing or not UTF-8.
  static std::optional<QString> readUserThemes();
  // The themes of a JSON array of theme objects; empty when the text is not
  // JSON or any element is not an object. Elements that are no theme are skipped.
  static QList<TLVTheme> parseThemes(const QString& text);
  static std::optional<TLVTheme> parseTheme(const nlohmann::json& element);
  static QString builtInThemesJSON();

 private:
  void reload();
  QList<TLVTheme> themes_;
};
