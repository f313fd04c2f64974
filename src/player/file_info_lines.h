#pragma once
// The info lines of a player item's file: its length and size, and from a
// cached peek its sample rate and bit depth, then its originator or
// description. Main thread (reads the file's size and the peek cache).
#include <QString>
#include <QStringList>

// "mm:ss · 12 MB"-style first line (the length only when above 0, the size
// when readable), "48 kHz · 24 bit" from the peek (rate in whole kHz), then the
// peek's originator, else its description, when not empty.
QStringList fileInfoLines(const QString& path, double duration);
