/*
 * Plays at most one file at a time for the windows that share a slot. Each call to preview() first
 * drops the current player and then decides whether a new one starts, so a player is replaced and
 * never reused.
 */
#include "arrays/preview_slot.h"

#include "arrays/file_player.h"
#include "arrays/mic_array.h"
#include "core/log.h"
#include "platform/audio_output_rtaudio.h"
#include "platform/thread_checks.h"

#include <QFileInfo>

TALVENPreviewSlot::TALVENPreviewSlot(std::string failureLog, TLVABOutput output)
    : failureLog_(std::move(failureLog)), output_(std::move(output)) {}

// Defined here because the header only declares the player class, and deleting it through
// unique_ptr needs the full type.
TALVENPreviewSlot::~TALVENPreviewSlot() = default;

void TALVENPreviewSlot::preview(const std::optional<QString>& file) {
  TALVEN_ASSERT_MAIN_THREAD();
  // Must be read before the reset, since file() asks the player itself. Afterwards the same file
  // could no longer be recognised and a second press would start it again.
  const std::optional<QString> previous = this->file();
  player_.reset();
  if (!file || file == previous) return;
  player_ = TALVENFilePlayer::start(*file, output_, nullptr);
  // A failed start leaves the slot empty, so file() gives none and the next press on that file
  // tries again.
  if (!player_) talvenLog(TALVENLogLevel::error, failureLog_ + QFileInfo(*file).fileName().toStdString());
}

std::optional<QString> TALVENPreviewSlot::file() const {
  return player_ ? std::optional<QString>(player_->file()) : std::nullopt;
}

bool TALVENPreviewSlot::isPlaying() const { return player_ && player_->isPlaying(); }

TALVENPreviewSlot& TALVENMicArray::previewPlayer() {
  // Never destroyed: a stream must not be closed while the program's statics go.
  static auto* slot = new TALVENPreviewSlot("TALVENArray: Vorhoeren fehlgeschlagen: ",
                                            TLVABOutput{[] { return systemAudioBackends("TALVEN Array Preview"); },
                                                        NullDevicePace::realTime, {}});
  return *slot;
}

void TALVENMicArray::preview(const std::optional<QString>& file) { previewPlayer().preview(file); }
