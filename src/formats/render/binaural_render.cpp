/*
 * Turns a scene into headphone stereo in two passes. renderBinaural downfolds the scene into a
 * temporary layout file and hands that file to renderBinauralLayout, which can also be called
 * directly on an existing layout file. The second pass places virtual speakers at the layout's
 * positions, configures one renderer with the head's profile and feeds it the file block by block.
 * The two passes must use the same layout key, because the file's channels are matched to the
 * speaker rows by index.
 */
#include "formats/render/binaural_render.h"

#include "analysis/ref_profile_store.h"
#include "core/folders.h"
#include "core/jobs.h"
#include "core/log.h"
#include "core/number_text.h"
#include "core/speaker_layout.h"
#include "engine/binaural.h"
#include "formats/render/stated_frames.h"
#include "formats/render/wave24_writer.h"
#include "platform/audio_file.h"

#include <QUuid>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

constexpr int64_t kBinauralBlockFrames = kDownfoldBlockFrames;

std::string binauralFileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

bool binauralFail(const std::string& line) {
  talvenLog(TALVENLogLevel::error, line);
  return false;
}

// Removes the downfold's temporary file whatever the render's outcome.
struct TemporaryFile {
  std::string path;
  // The error code overload keeps a failed removal, such as of a file that was not created, from
  // throwing out of the destructor.
  ~TemporaryFile() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
};

}  // namespace

// Keeps the id as it was passed beside the resolved profile: renderBinauralLayout looks at the id,
// not the profile, to decide whether to log the head.
TALVENBinauralHead binauralHead(const std::string& profileId) {
  return {profileId, profileId.empty() ? TALVENRefProfileStore::defaultProfile()
                                       : TALVENRefProfileStore::shared().findProfile(profileId)};
}

bool renderBinaural(const TALVENNeutralScene& scene, std::string_view viaKey, const std::string& destination,
                    const TALVENBinauralHead& head, const TALVENProgress& progress) {
  // Declared before the downfold starts, so its destructor runs on every return below. The fresh
  // UUID keeps renders that run at the same time from sharing a file.
  const TemporaryFile layoutFile{
      talvenTempFolder().toStdString() + "/talven_bin_" +
      QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString() + ".wav"};
  // Maps a pass's own 0 to 1 onto half of the whole: a fraction of 0.5 gives 0.25 in the first
  // pass and 0.75 in the second. The callback refers to the caller's progress object, so it must
  // not outlive this call.
  const auto half = [&progress](double offset) {
    return TALVENProgress([&progress, offset](double fraction) {
      if (progress) progress(offset + fraction * 0.5);
    });
  };
  if (!downfoldScene(scene, viaKey, layoutFile.path, half(0))) {
    // A cancel is no failure to report.
    if (!jobCancelRequested.load(std::memory_order_relaxed))
      talvenLog(TALVENLogLevel::error, "Binaural: Downfold fehlgeschlagen");
    return false;
  }
  // The layout file is still there during this call, as layoutFile is destroyed after the result
  // has been computed.
  return renderBinauralLayout(layoutFile.path, viaKey, destination, head, half(0.5));
}

bool renderBinauralLayout(const std::string& file, std::string_view key, const std::string& destination,
                          const TALVENBinauralHead& head, const TALVENProgress& progress) {
  const std::span<const TLVLayoutSpeaker> rows = speakerLayout(key);
  const size_t n = rows.size();
  const auto reader = AudioFileReader::open(file);
  if (!reader) return binauralFail("Binaural: kann " + binauralFileName(file) + " nicht öffnen");
  // The match has to be exact, since channel i is rendered from the position in row i.
  if (static_cast<size_t>(reader->channelCount()) != n)
    return binauralFail("Binaural: Datei hat " + std::to_string(reader->channelCount()) + " Kanäle, " + std::string(key) +
                " braucht " + std::to_string(n));
  const double rate = reader->sampleRate();
  // A WAVE file cut short behind its header is damaged: its stated length is
  // rendered, and the read that comes up short fails the render.
  const int64_t frames = std::max(reader->length(), statedWaveFrames(file).value_or(0));
  if (frames < 1) return binauralFail("Binaural: 0 Frames");

  // Rows beyond maxSources get no virtual speaker. Their channels are still read below, but
  // process is told the smaller count and they are not heard.
  std::vector<TALVENPosition> speakers;
  for (size_t i = 0; i < std::min<size_t>(n, TALVENBinaural::maxSources); ++i)
    speakers.push_back({rows[i].x, rows[i].y, rows[i].z});
  const TLVRefProfile& profile = head.profile;
  auto binaural = std::make_unique<TALVENBinaural>();
  // The radius is held in centimetres and passed on divided by 100: 9 cm becomes 0.09.
  binaural->configure(speakers, static_cast<float>(rate), profile.itdScale, profile.shadowScale,
                      profile.headRadiusCm / 100);
  if (!head.profileId.empty())
    talvenLog(TALVENLogLevel::info, "Binaural: Profil " + profile.name + " · ITD " +
                                        formatC("%.2f", static_cast<double>(profile.itdScale)) +
                                        "× · Kopfschatten " +
                                        formatC("%.2f", static_cast<double>(profile.shadowScale)) + "× · Kopf " +
                                        formatC("%.2f", static_cast<double>(profile.headRadiusCm)) + " cm");

  const auto writer = TALVENWave24Writer::create(destination, 2, static_cast<int>(rate),
                                                 static_cast<uint64_t>(frames), {});
  if (!writer) return binauralFail("Binaural: kann " + binauralFileName(destination) + " nicht anlegen");
  // Holds all n channels of the file, even when fewer than that are rendered.
  std::vector<std::vector<float>> in(n, std::vector<float>(kBinauralBlockFrames));
  std::vector<float*> inPlanes;
  for (auto& plane : in) inPlanes.push_back(plane.data());
  std::vector<float> left(kBinauralBlockFrames), right(kBinauralBlockFrames);
  const std::array<const float*, 2> out{left.data(), right.data()};

  for (int64_t pos = 0; pos < frames;) {
    const int64_t got = reader->read(inPlanes.data(), std::min(kBinauralBlockFrames, frames - pos));
    // A partial read just makes a shorter block; reading nothing before the planned length is
    // reached fails the render.
    if (got <= 0) return binauralFail("Binaural: kann " + binauralFileName(file) + " nicht lesen");
    binaural->process(inPlanes.data(), static_cast<int>(speakers.size()), left.data(), right.data(),
                      static_cast<int>(got));
    if (!writer->write(out.data(), static_cast<size_t>(got)))
      return binauralFail("Binaural: kann " + binauralFileName(destination) + " nicht schreiben");
    pos += got;
    if (progress) progress(static_cast<double>(pos) / static_cast<double>(frames));
    if (jobCancelRequested.load(std::memory_order_relaxed)) return false;
  }
  std::string why;
  // Has to follow the last block. A cancel or an error in the loop returns before reaching it.
  if (!writer->finish(&why))
    return binauralFail("Binaural: kann " + binauralFileName(destination) + " nicht schreiben (" + why + ")");
  if (writer->clippedSamples() > 0) talvenLog(TALVENLogLevel::warning, "Binaural: hat geclippt");
  talvenLog(TALVENLogLevel::info, "Binaural über " + std::string(key) + ": " + binauralFileName(destination) + " — " +
                                      formatC("%.1f", static_cast<double>(frames) / rate) + "s");
  return true;
}
