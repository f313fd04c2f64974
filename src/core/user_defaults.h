#pragma once
// The user defaults: a few typed values a view keeps between launches outside
// the settings ("tlvTLHeaderW", …), in "user_defaults.json" of the TALVEN
// folder under the XDG config home. Every read goes to the file and every
// write rewrites it whole, so two views and two launches see the same value.
// Main thread only.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// None when the key is absent, the file unreadable or the value not a number.
std::optional<double> userDefaultDouble(const QString& key);
// False when the file could not be written; the value is then not kept.
bool setUserDefaultDouble(const QString& key, double value);
// The empty text when the key is absent, the file unreadable or the value not a text.
QString userDefaultText(const QString& key);
bool setUserDefaultText(const QString& key, const QString& value);

// Typed values: none when the key is absent, the file unreadable or the stored
// value of another type (a number where a Bool is expected, a text where a
// list is expected, a fraction or an out-of-range number where a whole number is).
std::optional<bool> userDefaultBool(const QString& key);
bool setUserDefaultBool(const QString& key, bool value);
std::optional<int64_t> userDefaultInt(const QString& key);
bool setUserDefaultInt(const QString& key, int64_t value);
// A list whose every entry is a text.
std::optional<QStringList> userDefaultTextList(const QString& key);
bool setUserDefaultTextList(const QString& key, const QStringList& value);
