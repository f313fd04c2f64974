#pragma once
// The track list's search and the type caption under a track's name.
// Main thread (the caption reads the language bundle).
#include <QString>

struct EditTrack;

// Spaces and tabs at both ends are trimmed and the rest lower-cased; an empty
// query passes every track, else a track passes when its lower-cased name holds
// the query or the query is exactly its number in decimal.
bool trackMatchesQuery(const EditTrack& track, const QString& query);
// "Bed" (with a space and the stored bed label when there is one), "Stage" or "Object".
QString trackTypeCaption(const EditTrack& track);
