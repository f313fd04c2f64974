#pragma once
// Orders version texts as people read them: runs of digits by their numeric
// value ("1.4.9" before "1.4.10"), other characters by their code, and a text
// before any longer text it begins ("1.4" before "1.4.27"). Any thread.
#include <QString>

// True when a orders strictly before b.
bool versionOrdersBefore(const QString& a, const QString& b);
