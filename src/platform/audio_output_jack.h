#pragma once
// The JACK API as an audio output: every JACK client with audio input ports is a
// device (its name is the client's), a stream is a client of our own whose
// output ports feed the device's input ports in order. Devices are read in one
// pass of the server's port list and named, never numbered, so clients coming
// and going between two calls cannot swap one device for another.
#include "platform/audio_output_backend.h"

#include <memory>
#include <string>

// `clientName` names our stream's client; the server makes it unique.
std::unique_ptr<AudioBackend> makeJackAudioBackend(const std::string& clientName);
