#pragma once
// The file name the export hub's save panel proposes: the project title made
// safe for a file name, the job's detail and the extension. Any thread.
#include <QString>

// The title cut at every character a file name on another desktop cannot hold
// (/ \ : * ? " < > |) and at line breaks and tabs, the pieces joined with "-";
// blanks and line breaks trimmed from both ends before and after; "TALVEN" when
// nothing is left. "A/B: Mix" gives "A-B- Mix".
QString exportFileBaseName(const QString& title);

// Base name, then "_" and the detail when there is one, then "." and the extension.
QString exportFileName(const QString& title, const QString& detail, const QString& extension);

// The name detail of an Ambisonics export: "FOA" for order 1, "HOA2" for 2, "HOA3" for any other.
QString ambisonicsNameDetail(int order);
