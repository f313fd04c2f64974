#pragma once
// The editing project as a neutral scene, the one form every exporter reads:
// each enabled track becomes one element (a "bed" track a one-speaker bed, a
// "stage" track a front bed, any other an object moving along its automation)
// pointing at its audio in the project's "tracks" folder with its clip timing,
// fades and volume. Reads the project only; on the project's thread (main).
#include "core/neutral_scene.h"

#include <string>

class EditProject;
struct EditTrack;

// The scene of the project's enabled tracks, in track order, titled `title`
// ("TALVEN" when empty), 48 kHz, 24 bits, frame rate "24", lasting the
// project's duration (disabled tracks count there). Applies no master level,
// mute or solo. Logs "Export-Brücke → " and the scene's summary.
TALVENNeutralScene projectToNeutralScene(const EditProject& project, const std::string& title);

// The track's trajectory: one key per distinct time of its volume lane (when
// on) and, while its motion is switched on and driven by automation, of its
// switched-on position lanes; one key at 0 at its static place when none.
// Key gains are offsets to the track volume. Never empty.
std::vector<TALVENNeutralKey> neutralTrajectory(const EditTrack& track);
