#pragma once
// The system's audio APIs in order of preference: JACK (a PipeWire desktop offers
// it too; audio_output_jack.h), then PulseAudio and ALSA through RtAudio (those
// it was built with). `clientName` names our stream where the API shows names.
#include "platform/audio_output_backend.h"

#include <memory>
#include <string>
#include <vector>

std::vector<std::unique_ptr<AudioBackend>> systemAudioBackends(const std::string& clientName);
