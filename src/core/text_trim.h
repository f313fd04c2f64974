#pragma once
// Trimming typed text the way the system's forms do. Any thread.
#include <QString>

// The text without spaces and tabs at either end; line breaks stay.
QString trimmedSpacesAndTabs(const QString& text);
