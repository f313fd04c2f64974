#pragma once
// The system's audio APIs through RtAudio, in order of preference: JACK (a
// PipeWire desktop offers it too), PulseAudio, ALSA; only those RtAudio was
// built with. `clientName` names our stream where the API shows names (JACK).
#include "platform/audio_output_backend.h"

#include <memory>
#include <string>
#include <vector>

std::vector<std::unique_ptr<AudioBackend>> systemAudioBackends(const std::string& clientName);
