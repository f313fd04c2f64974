#include "core/user_defaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <cmath>

namespace {

QString defaultsPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/TALVEN/user_defaults.json");
}

QJsonObject readDefaults() {
  QFile file(defaultsPath());
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(file.readAll()).object();
}

bool writeDefault(const QString& key, const QJsonValue& value) {
  QJsonObject all = readDefaults();
  all.insert(key, value);
  const QString path = defaultsPath();
  if (!QDir().mkpath(QFileInfo(path).path())) return false;
  // A save file: a crash mid-write leaves the last complete file.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(QJsonDocument(all).toJson());
  return file.commit();
}

}  // namespace

std::optional<double> userDefaultDouble(const QString& key) {
  const QJsonValue value = readDefaults().value(key);
  if (!value.isDouble()) return std::nullopt;
  return value.toDouble();
}

bool setUserDefaultDouble(const QString& key, double value) { return writeDefault(key, value); }

QString userDefaultText(const QString& key) { return readDefaults().value(key).toString(); }

bool setUserDefaultText(const QString& key, const QString& value) { return writeDefault(key, value); }

std::optional<bool> userDefaultBool(const QString& key) {
  const QJsonValue value = readDefaults().value(key);
  if (!value.isBool()) return std::nullopt;
  return value.toBool();
}

bool setUserDefaultBool(const QString& key, bool value) { return writeDefault(key, value); }

std::optional<int64_t> userDefaultInt(const QString& key) {
  const QJsonValue value = readDefaults().value(key);
  if (!value.isDouble()) return std::nullopt;
  // JSON keeps numbers as doubles: a whole number is exact up to 2^53.
  constexpr double kExactLimit = 9007199254740992.0;
  const double number = value.toDouble();
  if (!std::isfinite(number) || number != std::trunc(number) || std::fabs(number) > kExactLimit) return std::nullopt;
  return static_cast<int64_t>(number);
}

bool setUserDefaultInt(const QString& key, int64_t value) {
  return writeDefault(key, QJsonValue(static_cast<qint64>(value)));
}

std::optional<QStringList> userDefaultTextList(const QString& key) {
  const QJsonValue value = readDefaults().value(key);
  if (!value.isArray()) return std::nullopt;
  QStringList list;
  for (const QJsonValue& entry : value.toArray()) {
    if (!entry.isString()) return std::nullopt;
    list << entry.toString();
  }
  return list;
}

bool setUserDefaultTextList(const QString& key, const QStringList& value) {
  return writeDefault(key, QJsonArray::fromStringList(value));
}
