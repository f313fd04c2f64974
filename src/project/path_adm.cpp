/*
 * Turns a list of trajectory keys into a scene backed by silent audio and passes it to the writer
 * hook. Scene building and export are split: the builder writes the two files into a folder it is
 * given, while the export creates that folder, calls the builder, then the hook, and finally
 * deletes it. The scene refers to its audio by file path, so the folder has to outlive the
 * writer's call.
 */
#include "project/path_adm.h"

#include "core/folders.h"
#include "core/log.h"
#include "project/silent_wav.h"

#include <QDir>
#include <QUuid>

#include <algorithm>

namespace {

constexpr int kSampleRate = 48000;

// The silent audio of an element, whole and unfaded from the scene start.
TALVENAudioRef silentAudio(const std::string& file, std::vector<int> channels) {
  TALVENAudioRef audio;
  audio.fileURL = file;
  audio.channels = std::move(channels);
  return audio;
}

}  // namespace

std::optional<TALVENNeutralScene> buildPathADMScene(const std::vector<TALVENNeutralKey>& keys,
                                                    const std::string& name, const std::string& workFolder) {
  if (keys.empty()) return std::nullopt;
  // Takes the last key as the latest, so keys must be in ascending time. A last key at 4.0 s gives
  // 4.5 s of silence; the floor of 0.5 s keeps a negative last time from giving a shorter or
  // negative length.
  const double length_s = std::max(keys.back().time + 0.5, 0.5);
  const std::string bedFile = workFolder + "/tlv_bed_silent.wav";
  const std::string objectFile = workFolder + "/tlv_obj_silent.wav";
  // When the second write fails the first file stays behind; exportPathADM clears it along with
  // the folder.
  if (!writeSilentWAV(bedFile, 10, length_s, kSampleRate) || !writeSilentWAV(objectFile, 1, length_s, kSampleRate))
    return std::nullopt;

  TALVENNeutralScene scene;
  scene.meta = {name, "talven Studio", kSampleRate, 24, "24", length_s};

  TALVENNeutralElement bed;
  bed.id = "bed_silent";
  bed.name = "Bed";
  bed.kind = "bed";
  // Ten channel indices, matching the 10 channels written above and the ten labels below; change
  // all three together.
  bed.audio = silentAudio(bedFile, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  bed.speakerLabels = {"L", "R", "C", "LFE", "Lss", "Rss", "Lrs", "Rrs", "Ltf", "Rtf"};
  scene.elements.push_back(std::move(bed));

  TALVENNeutralElement object;
  object.id = "obj_move";
  object.name = name;
  object.kind = "object";
  object.audio = silentAudio(objectFile, {0});
  object.trajectory = keys;
  scene.elements.push_back(std::move(object));
  return scene;
}

bool exportPathADM(const std::vector<TALVENNeutralKey>& keys, const std::string& name,
                   const std::string& destination) {
  // Part of a fresh UUID gives each export its own folder, so the removal at the end does not hit
  // another export's files.
  const QString work = talvenTempFolder() + QStringLiteral("tlv_adm_") +
                       QUuid::createUuid().toString(QUuid::WithoutBraces).left(6).toUpper();
  QDir().mkpath(work);  // a failure shows as a silent file that cannot be written
  bool written = false;
  if (const auto scene = buildPathADMScene(keys, name, work.toStdString())) {
    // A hook that returns no value counts as not written.
    written = writeADMBWFHook(*scene, destination, true).value_or(false);
    talvenLog(written ? TALVENLogLevel::info : TALVENLogLevel::error,
              "ADM-Export " + name + ": " + std::to_string(keys.size()) + " Punkte, " +
                  (written ? "geschrieben" : "fehlgeschlagen"));
  } else {
    talvenLog(TALVENLogLevel::error, "ADM-Export: Szene konnte nicht gebaut werden");
  }
  QDir(work).removeRecursively();
  return written;
}
