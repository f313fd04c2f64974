#pragma once
// Localisation keys resolved through the language lookup of the application
// shell, and the format texts of the language files filled with arguments.
#include "core/slots.h"

#include <QString>
#include <QVariantList>

// Filled by the language lookup; while empty, a key resolves to itself.
inline TALVENSlot<QString(const QString& key)> languageLookup;

// The text of a key in the user's language.
QString talvenLocalized(const QString& key);

// Fills a format text of the language files: "%1" … "%9" take the argument at
// that position as text (unless a printf conversion follows, as in "%5.1f"), "%@" takes a text, "%d", "%i",
// "%u" (also with "l", "ll", "z" or "q") a whole number, "%f", "%e", "%g" a
// real (with flags, width and precision), "%%" a percent sign; "%2$@" picks an
// argument by position. A missing argument leaves its conversion out.
QString talvenFormat(const QString& format, const QVariantList& arguments);

// talvenFormat of the key's text.
QString talvenLocalizedFormat(const QString& key, const QVariantList& arguments);
