#include "core/user_defaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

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
