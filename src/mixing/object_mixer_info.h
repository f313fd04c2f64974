#pragma once
// The one-line summary of a track that the object mixer shows after a tap:
// "#3 Bass · object · 01:05 · x 1.00  y 0.50  z -2.00 · vol 0.80 · spread 0.25".
// Numbers always use a point; a track without a number has no "#" part and an
// unreadable (non-finite) duration reads "--:--".
#include <QString>

struct EditTrack;

QString objectMixerInfo(const EditTrack& track);
