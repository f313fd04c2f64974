#pragma once
// The info lines the play tab shows for a file on the media player: length
// and size, then rate and depth from the cached peek, then the BWF originator
// (else its description). Main thread.
#include <QString>
#include <QStringList>

// duration_s above 0 shows as minutes and seconds; 0 leaves it out.
QStringList fileInfoLines(const QString& path, double duration_s);
