#pragma once
// The two readings of a colour text. They differ on bad input and must stay
// apart: theme roles use the strict one, palettes and track colours the
// scanning one. Plain functions; any thread.
#include <QColor>
#include <QString>

// Strict: "#RRGGBB" or "#RRGGBBAA" (the "#" optional, spaces and tabs around
// ignored); exactly eight characters read as RRGGBBAA, any other length as
// RRGGBB from the lowest 24 bits. Magenta for every text that does not parse.
QColor colorFromHex(const QString& text);

// Scanning: one leading "#" dropped, then leading blanks and "0x" skipped and
// the longest run of hex digits read; its lowest 24 bits are RRGGBB. Black when
// no digit follows.
QColor nsColorFromHex(const QString& text);

// The colour of a level on the meter's scale: green through yellow up to 0.5,
// then to pure red at 1. The level is clamped to 0 … 1; not a number counts as 1.
QColor levelColor(float level);
