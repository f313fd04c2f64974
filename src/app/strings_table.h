#pragma once
// The strings table of a language bundle: lines of `"key" = "text";` with
// C and C++ comments between them. Plain C++ over Qt text; any thread.
#include <QMap>
#include <QString>
#include <optional>

// The table of the text, or none when the text is not a strings table.
// Escapes in keys and texts: \" \\ \n \t \r and \uXXXX.
std::optional<QMap<QString, QString>> parseStringsTable(const QString& text);
