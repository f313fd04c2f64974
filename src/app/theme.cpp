/*
 * Turns theme JSON into a list of themes and looks them up by id. Text flows from readUserThemes
 * through themesFrom to parseThemes, which hands each element to parseTheme; the built-in resource
 * takes over when the user's text is absent or gives no theme.
 */
#include "app/theme.h"

#include "core/json_input.h"
#include "platform/folders.h"

#include <QFile>
#include <QStringDecoder>

#include <nlohmann/json.hpp>

TLVThemeCatalog::TLVThemeCatalog() { reload(); }

TLVThemeCatalog& TLVThemeCatalog::shared() {
  static TLVThemeCatalog catalog;
  return catalog;
}

// Falling back to front() needs a non-empty list, which the built-in themes provide. The returned
// reference points into themes_, so a reload would invalidate it; only the constructor calls
// reload().
const TLVTheme& TLVThemeCatalog::theme(const QString& id) const {
  for (const TLVTheme& t : themes_) {
    if (t.id == id) return t;
  }
  return themes_.front();
}

void TLVThemeCatalog::reload() { themes_ = themesFrom(readUserThemes()); }

QList<TLVTheme> TLVThemeCatalog::themesFrom(const std::optional<QString>& userText) {
  QList<TLVTheme> themes = parseThemes(userText.value_or(builtInThemesJSON()));
  // The user's file replaces the built-in list only when it yields a theme.
  if (themes.isEmpty()) themes = parseThemes(builtInThemesJSON());
  return themes;
}

std::optional<QString> TLVThemeCatalog::readUserThemes() {
  const QStringList folders = platformfolders::applicationSupportFolders();
  if (folders.isEmpty()) return std::nullopt;
  QFile file(folders.front() + QStringLiteral("/TALVEN/themes.json"));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // Stateless makes a character cut off at the end of the file count as an error instead of
  // waiting for more bytes. Conversion happens on assignment to the QString, so hasError() has to
  // follow it.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8(file.readAll());
  if (utf8.hasError()) return std::nullopt;
  return text;
}

QList<TLVTheme> TLVThemeCatalog::parseThemes(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  const std::optional<nlohmann::json> document = parseJsonInput(std::string_view(bytes.constData(), size_t(bytes.size())));
  if (!document || !document->is_array()) return {};
  // Checked in a pass of its own: a theme followed by the number 5 gives an empty list, while a
  // theme followed by {} gives one theme.
  for (const nlohmann::json& element : *document) {
    if (!element.is_object()) return {};
  }
  QList<TLVTheme> themes;
  for (const nlohmann::json& element : *document) {
    if (std::optional<TLVTheme> theme = parseTheme(element)) themes.append(std::move(*theme));
  }
  return themes;
}

// One role whose value is not a string drops the whole theme. The colour text itself is not
// checked here, and an empty roles object is accepted.
std::optional<TLVTheme> TLVThemeCatalog::parseTheme(const nlohmann::json& element) {
  const auto id = element.find("id");
  const auto name = element.find("name");
  const auto roles = element.find("roles");
  if (id == element.end() || name == element.end() || roles == element.end()) return std::nullopt;
  if (!id->is_string() || !name->is_string() || !roles->is_object()) return std::nullopt;
  TLVTheme theme{QString::fromStdString(id->get<std::string>()), QString::fromStdString(name->get<std::string>()), {}};
  for (const auto& [role, colour] : roles->items()) {
    if (!colour.is_string()) return std::nullopt;
    theme.roles.insert(QString::fromStdString(role), QString::fromStdString(colour.get<std::string>()));
  }
  return theme;
}

QString TLVThemeCatalog::builtInThemesJSON() {
  QFile file(QStringLiteral(":/themes/builtin_themes.json"));
  const bool opened = file.open(QIODevice::ReadOnly);
  Q_ASSERT(opened);  // compiled into the program
  return QString::fromUtf8(file.readAll());
}
