/*
 * Joins a sound file and an optional picture into one MP4, with the delay rounded once to whole
 * milliseconds for every way of muxing. Without the tool, the sound file's content decides between
 * the IAMF movie writer and the general mux. With it, the result is built in a work folder and
 * moved to the destination only after a run that ended with status 0.
 */
#include "formats/iamf/mp4_mux.h"

#include "core/jobs.h"
#include "core/log.h"
#include "formats/iamf/iamf_movie.h"
#include "formats/iamf/tool_runner.h"
#include "formats/iamf/work_folder.h"
#include "formats/video/mux_video_audio.h"

#include <cmath>
#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;

bool muxFail(const std::string& line) {
  talvenLog(TALVENLogLevel::error, line);
  return false;
}

bool written(const std::string& destination) {
  talvenLog(TALVENLogLevel::info, "MP4Box: " + fs::path(destination).filename().string() + " geschrieben");
  return true;
}

// The two writers take the delay in different units. Seconds are derived from the rounded value,
// so both shift alike: 0.0126 s becomes 13 ms and then 0.013 s.
bool muxInProcess(const std::string& audio, const std::optional<std::string>& video, const std::string& destination,
                  long long delayMs) {
  const double delay = static_cast<double>(delayMs) / 1000.0;
  const bool done = isIAMFFile(audio) ? writeIAMFMovie(audio, video, destination, delayMs)
                                      : muxVideoAudio(video.value_or(""), audio, destination, {}, delay);
  return done && written(destination);
}

}  // namespace

long long muxDelayMilliseconds(double delay_s) { return std::llround(delay_s * 1000.0); }

bool muxMP4(const std::string& audio, const std::optional<std::string>& video, const std::string& destination,
            double delay_s) {
  const long long delayMs = muxDelayMilliseconds(delay_s);
  const std::optional<std::string> tool = toolURL("MP4Box");
  if (!tool) return muxInProcess(audio, video, destination, delayMs);

  const TALVENWorkFolder folder("mx_" + freshUUIDText().substr(0, 8));
  if (folder.path().empty()) return muxFail("MP4Box: Arbeitsordner nicht anlegbar");
  // The delay travels as a suffix of the path, "a.iamf:delay=250" for 0.25 s, and is left out when
  // it rounds to zero.
  std::vector<std::string> arguments{"-add", delayMs != 0 ? audio + ":delay=" + std::to_string(delayMs) : audio};
  if (video) {
    const std::string extension = fs::path(*video).extension().string();
    // extension() keeps its dot, hence the substr(1): "clip.mov" is copied to "in_video.mov".
    const std::string copy = folder.file("in_video." + (extension.empty() ? "" : extension.substr(1)));
    std::error_code ec;
    fs::copy_file(*video, copy, fs::copy_options::overwrite_existing, ec);
    if (ec) return muxFail("MP4Box: Video nicht kopierbar: " + ec.message());
    // "#video" takes only the picture from the copy, so the movie's own sound stays out.
    arguments.insert(arguments.end(), {"-add", copy + "#video"});
  }
  const std::string out = folder.file("out.mp4");
  arguments.insert(arguments.end(), {"-new", out});

  const TALVENToolRun run = runTool(*tool, arguments);
  if (run.startError) return muxFail("MP4Box-Start fehlgeschlagen: " + *run.startError);
  // Read before the exit status, so a cancelled run logs no failure.
  if (jobCancelRequested.load()) return false;
  std::error_code ec;
  if (run.exitStatus == 0 && fs::is_regular_file(out, ec)) {
    // A rename over the older file keeps it until the new one is in place.
    if (moveInPlace(out, destination)) return muxFail("MP4Box: Verschieben fehlgeschlagen");
    return written(destination);
  }
  logToolFailure("MP4Box Exit " + std::to_string(run.exitStatus), "MP4Box: ", run.output);
  return false;
}
