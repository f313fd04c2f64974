/*
 * Wraps each export in a function that runs later on a worker and returns whether its file was
 * written. Most jobs begin with takeJobStart, which fetches settings, window values and, on
 * request, the scene in one visit to the main thread; the work then uses those values. Writers are
 * called through ExportHubWriters, a table of functions whose entries are tested for emptiness
 * first. ADM and IAB go through writeReduced, the WAVE renders through renderForPass. The video
 * job takes one of two paths, each making the sound first, then a black picture if wanted, then
 * the mux.
 */
#include "export/hub/export_hub_jobs.h"

#include "analysis/loudness_target.h"
#include "core/folders.h"
#include "core/player_queries.h"
#include "export/hub/peak_safe_pass.h"
#include "platform/main_thread_wait.h"
#include "formats/adm/adm_bwf_writer.h"
#include "formats/bridge/object_reduction.h"
#include "formats/bridge/project_scene.h"
#include "formats/iab/iab_writer.h"
#include "formats/iamf/iamf_export.h"
#include "formats/iamf/mp4_mux.h"
#include "formats/iamf/work_folder.h"
#include "formats/render/ambisonics_render.h"
#include "formats/render/channel_map.h"
#include "formats/video/black_video.h"
#include "formats/video/mux_video_audio.h"
#include "platform/audio_file.h"
#include "project/edit_project.h"

#include <QFileInfo>

namespace {

// The share of an ADM or IAB job's progress that the object reduction takes.
constexpr double kReductionShare = 0.3;
// Where the video job's steps end: the sound as WAV, its black picture; the
// sound as IAMF, its black picture, the start of its mux.
constexpr double kVideoSoundEnd = 0.5;
// The WAV path hands out the shares 0.5, 0.65 - 0.5 = 0.15 and 1 - 0.65 = 0.35, which add up to 1.
constexpr double kVideoBlackEnd = 0.65;
constexpr double kVideoIAMFEnd = 0.6;
constexpr double kVideoIAMFBlackEnd = 0.75;
// mp4Mux takes no progress callback, so the IAMF path can only mark the point where the mux
// begins, whether or not a black picture was made.
constexpr double kVideoIAMFMux = 0.8;

const QString kBlackVideoKey = QStringLiteral("export_video_black");

// What an interchange job reads before it writes, taken on the main thread.
struct JobStart {
  std::optional<TALVENExportScene> scene;  // none when the project is gone
  TALVENExportSettings settings;
  TALVENExportWindowState window;
};

// Everything is read in one hop, so settings, window values and scene belong to the same moment.
// The lambda fills a local by reference, which works because the call blocks until the lambda has
// run.
JobStart takeJobStart(const TALVENExportJobSource& source, const QString& destination, bool withScene) {
  JobStart start;
  waitForMainThread([&] {
    start.settings = TALVENExportSettings::stored();
    // Without a windowState function the window values keep their defaults.
    if (source.windowState) start.window = source.windowState();
    // The delivery job asks for no scene, as its writer takes the project itself. For the other
    // callers an empty scene ends the job with false before any writer is called.
    if (withScene && source.edit) start.scene = buildExportScene(*source.edit, destination);
  });
  return start;
}

// ADM and IAB: surplus objects folded into a bed in a job folder, the title put
// back, then the writer. The folder goes when the job ends.
bool writeReduced(JobStages& stages, const ExportHubWriters& writers, TALVENExportScene exported, int limit,
                  int budget, const char* layout,
                  const std::function<bool(const TALVENNeutralScene&, const TALVENProgress&)>& write) {
  // This share is taken even when nothing needs folding, so the writer's share is 0.7 in both
  // cases.
  const TALVENProgress reduction = stages.stage(kReductionShare, QStringLiteral("red_working"));
  // Declared outside the branch so that the folder still exists while the writer works on the
  // reduced scene; inside it, the folder would be gone before write is called.
  std::optional<TALVENWorkFolder> folder;
  // A count equal to the limit passes unreduced: with a limit of 10, 10 channels go straight to
  // the writer and 11 start a reduction to the budget, which may be lower than the limit.
  if (objectChannelCount(exported.scene) > static_cast<size_t>(limit)) {
    folder.emplace("talven_reduce_" + freshUUIDText());
    // With no folder or no reducer the job fails here instead of writing a scene that is over the
    // limit.
    if (folder->path().empty() || !writers.reduce) return false;
    std::optional<TALVENNeutralScene> reduced = writers.reduce(exported.scene, budget, layout, folder->path(),
                                                               reduction, exported.snapshot);
    if (!reduced) return false;
    exported.scene = std::move(*reduced);
  }
  stages.showTitle();
  return write(exported.scene, stages.stage(1.0 - kReductionShare));
}

// A WAVE render of the job's scene into the destination; with the peak-safe
// pass on, made so that the pass never receives it clipped.
bool renderForPass(const JobStart& start, const std::string& destination,
                   const std::function<bool(const TALVENNeutralScene& scene, const std::string& path)>& write) {
  // The caller must have tested start.scene; it is dereferenced here without a check.
  const TALVENNeutralScene& scene = start.scene->scene;
  if (!start.settings.peakSafe) return write(scene, destination);
  // Path and gain are chosen by renderWithoutClipping, so the callback must write to the path it
  // receives and not to the job's destination. The gain goes into the scene handed to the writer,
  // and the job's own scene stays unchanged.
  return renderWithoutClipping(
      destination, [&](const std::string& path, float gainDB) { return write(addingGain(scene, gainDB), path); },
      kExportPeakCeilingDB);
}

// The head of a binaural render, looked up on the main thread that owns the profile store.
TALVENBinauralHead headOnMainThread(const QString& profileId) {
  TALVENBinauralHead head;
  // The worker waits here, so the local is filled before it is returned. Calling this costs a
  // second visit to the main thread after takeJobStart.
  waitForMainThread([&] { head = binauralHead(profileId.toStdString()); });
  return head;
}

// The video job's sound and black picture, named when the job starts.
struct VideoTemporaries {
  // Holds names and nothing else: no file is created or deleted by this struct, so videoJob has to
  // call removeVideoTemporaries when the work is over.
  std::string wav, black;
  VideoTemporaries() {
    // The names are appended without a separator, so the base has to end in one for the files to
    // lie inside the folder.
    const std::string base = talvenTempFolder().toStdString();
    wav = base + "talven_va_" + freshUUIDText() + ".wav";
    black = base + "talven_vb_" + freshUUIDText() + ".mp4";
  }
};

// Called whatever the outcome, also for names that were never used: the IAMF path, for instance,
// writes no WAV.
void removeVideoTemporaries(const VideoTemporaries& files) {
  removeFileItem(QString::fromStdString(files.wav));
  removeFileItem(QString::fromStdString(files.black));
}

// No picture stays none. The WAV path then fails unless it makes a black one, while the IAMF path
// passes the none on to its mux.
std::optional<std::string> pictureOf(const TALVENVideoExport& request) {
  if (!request.picture) return std::nullopt;
  return request.picture->toStdString();
}

// Seconds of a written sound file; 0 when it does not open.
double soundSeconds(const std::string& path) {
  const auto reader = AudioFileReader::open(path);
  // Testing the rate here keeps the division below from dividing by zero.
  if (!reader || reader->sampleRate() <= 0) return 0;
  // The cast keeps the fraction: a length of 72000 at a rate of 48000 gives 1.5 seconds, not 1.
  return static_cast<double>(reader->length()) / reader->sampleRate();
}

// The sound as IAMF in its own temporary file (gone on every path), a black
// picture as long as the scene when asked for, then the MPEG-4 mux.
bool videoWithIAMF(JobStages& stages, const ExportHubWriters& writers, const JobStart& start,
                   const TALVENVideoExport& request, const VideoTemporaries& files, const std::string& destination) {
  const std::string iamf = talvenTempFolder().toStdString() + "mx_" + freshUUIDText().substr(0, 8) + ".iamf";
  // Each return below goes through done, which deletes the IAMF file and passes the result on. A
  // plain return added here would leave the file behind.
  const auto done = [&iamf](bool ok) {
    removeFileItem(QString::fromStdString(iamf));
    return ok;
  };
  const TALVENNeutralScene& scene = start.scene->scene;
  // The layout is fixed for video, but the loudness target is the window's, the same one that
  // iamfJob uses.
  if (!writers.iamf || !writers.iamf(scene, iamf, kVideoIAMFLayout, start.window.iamfLoud.toStdString(),
                                     stages.stage(kVideoIAMFEnd)))
    return done(false);
  std::optional<std::string> picture = pictureOf(request);
  // A black picture takes precedence over one named in the request.
  if (request.black) {
    stages.show(kBlackVideoKey);
    stages.reach(kVideoIAMFEnd);
    // The length comes from the scene here, whereas the WAV path measures the sound file it has
    // written.
    if (!writers.blackVideo ||
        !writers.blackVideo(files.black, kBlackVideoWidth, kBlackVideoHeight,
                            stages.stage(kVideoIAMFBlackEnd - kVideoIAMFEnd, kBlackVideoKey), renderLength(scene)))
      return done(false);
    picture = files.black;
  }
  stages.reach(kVideoIAMFMux);
  // The argument is evaluated before done runs, so the mux has returned by the time the IAMF file
  // is deleted.
  return done(writers.mp4Mux && writers.mp4Mux(iamf, picture, destination, request.offsetSeconds));
}

// The sound rendered binaurally or downfolded into the temporary WAV, a black
// picture as long as that file when asked for, then the sound under the picture.
bool videoWithWAV(JobStages& stages, const ExportHubWriters& writers, const JobStart& start,
                  const TALVENVideoExport& request, const VideoTemporaries& files, const std::string& destination) {
  const TALVENExportScene& exported = *start.scene;
  // The three stages are taken in running order before any work begins. The black picture's share
  // is set aside even when the user's own picture is used, so the mux share stays 0.35.
  const TALVENProgress sound = stages.stage(kVideoSoundEnd);
  const TALVENProgress black = stages.stage(kVideoBlackEnd - kVideoSoundEnd, kBlackVideoKey);
  const TALVENProgress mux = stages.stage(1.0 - kVideoBlackEnd);
  bool rendered = false;
  if (request.audio == QLatin1String("binaural")) {
    // The route comes from the request, but the head's profile comes from the settings read when
    // the job started. The head is looked up just when there is a binaural writer to use it.
    rendered = writers.binaural &&
               writers.binaural(exported.scene, request.via.toStdString(), files.wav,
                                headOnMainThread(start.settings.binProfile), sound);
  } else {
    // "stereo" becomes the layout "2.0"; any other value is passed on as the layout name itself,
    // so "5.1" stays "5.1".
    const std::string layout = request.audio == QLatin1String("stereo") ? "2.0" : request.audio.toStdString();
    rendered = writers.downfold && writers.downfold(exported.scene, layout, files.wav, sound, exported.snapshot);
  }
  if (!rendered) return false;
  std::optional<std::string> picture = pictureOf(request);
  if (request.black) {
    // A sound that does not open gives a length of 0, which the black writer refuses.
    const double seconds = soundSeconds(files.wav);
    stages.show(kBlackVideoKey);
    if (!writers.blackVideo || !writers.blackVideo(files.black, kBlackVideoWidth, kBlackVideoHeight, black, seconds))
      return false;
    picture = files.black;
  }
  // Reached when the request has neither a picture nor the black option; the mux below needs a
  // picture, so the job fails.
  if (!picture) return false;
  return writers.videoMux &&
         writers.videoMux(*picture, files.wav, destination, mux, request.offsetSeconds);
}

}  // namespace

// Connects the table to the program's real writers. The lambdas capture nothing, so a copy of the
// table, such as the one packageJob keeps, depends on no other object.
ExportHubWriters ExportHubWriters::program() {
  ExportHubWriters w;
  w.savePackage = [](EditProject& project, const QString& destination) { return project.savePackage(destination); };
  w.delivery = [](EditProject& project, const QString& destination, const TLVDeliveryConfig& config,
                  const TLVExportProgress& progress) { return exportDelivery(project, destination, config, progress); };
  w.reduce = [](const TALVENNeutralScene& scene, int limit, const std::string& layout, const std::string& folder,
                const TALVENProgress& progress, const std::optional<TALVENPanSnapshot>& snapshot) {
    return reduceObjectsToBed(scene, limit, layout, folder, progress, snapshot);
  };
  w.adm = [](const TALVENNeutralScene& scene, const std::string& destination, bool profile,
             const TALVENProgress& progress) { return writeADMBWF(scene, destination, profile, progress); };
  w.iab = [](const TALVENNeutralScene& scene, const std::string& destination, int fps,
             const TALVENProgress& progress) { return writeIAB(scene, destination, fps, progress); };
  w.iamf = [](const TALVENNeutralScene& scene, const std::string& destination, std::string_view layout,
              const std::string& target, const TALVENProgress& progress) {
    return exportIAMF(scene, destination, layout, target, progress);
  };
  w.binaural = [](const TALVENNeutralScene& scene, std::string_view via, const std::string& destination,
                  const TALVENBinauralHead& head, const TALVENProgress& progress) {
    return renderBinaural(scene, via, destination, head, progress);
  };
  w.downfold = [](const TALVENNeutralScene& scene, std::string_view layout, const std::string& destination,
                  const TALVENProgress& progress, const std::optional<TALVENPanSnapshot>& snapshot) {
    return downfoldScene(scene, layout, destination, progress, snapshot);
  };
  w.ambisonics = [](const TALVENNeutralScene& scene, int order, const std::string& destination,
                    const TALVENProgress& progress) { return renderAmbisonics(scene, order, destination, progress); };
  w.blackVideo = [](const std::string& destination, int width, int height, const TALVENProgress& progress,
                    double seconds) { return writeBlackVideo(destination, width, height, progress, seconds); };
  w.videoMux = [](const std::string& movie, const std::string& audio, const std::string& destination,
                  const TALVENProgress& progress, double offset) {
    return muxVideoAudio(movie, audio, destination, progress, offset);
  };
  // The movie is optional here, unlike in videoMux, so the sound can go into the file without a
  // picture.
  w.mp4Mux = [](const std::string& audio, const std::optional<std::string>& movie, const std::string& destination,
                double offset) { return muxMP4(audio, movie, destination, offset); };
  return w;
}

TALVENExportScene buildExportScene(const EditProject& project, const QString& destination) {
  std::string name = project.title();
  // completeBaseName cuts at the last dot, so "Mix.v2.wav" gives "Mix.v2".
  if (name.empty()) name = QFileInfo(destination).completeBaseName().toStdString();
  TALVENExportScene exported;
  // The mixer's volume becomes part of the scene itself, so the writers that receive the scene
  // need no separate gain. The snapshot below is taken in the same call, so both describe one
  // moment.
  exported.scene = addingGain(projectToNeutralScene(project, name), mixerVolumeDB());
  exported.snapshot = TALVENPanSnapshot::current();
  return exported;
}

// The whole save runs on the main thread while the worker waits. The project is tested inside that
// hop, right before its use, and the unused JobStages means that no steps are reported.
ExportJob packageJob(const TALVENExportJobSource& source) {
  return [edit = source.edit, writers = source.writers](const QString& destination, JobStages&) {
    bool ok = false;
    waitForMainThread([&] { ok = edit && writers.savePackage && writers.savePackage(*edit, destination); });
    return ok;
  };
}

ExportJob deliveryJob(const TALVENExportJobSource& source) {
  return [source](const QString& destination, JobStages& stages) {
    // Read for the codec alone; the scene is left out because the writer works from the project.
    const JobStart start = takeJobStart(source, destination, false);
    if (!source.edit || !source.writers.delivery) return false;
    TLVDeliveryConfig config;
    // Slice length, bit rate, fade and bed density are fixed in this job, and the bit rate is
    // filled in whatever the codec is.
    config.sliceSec = 4.0;
    config.codec = start.window.tlvdCodec.toStdString();
    config.opusKbps = 96;
    config.edgeFadeSec = 0.008;
    config.bedDensity = 0.9;
    // The writer hops to the project's thread itself for what it reads there.
    return source.writers.delivery(*source.edit, destination, config, stages.stage(1.0));
  };
}

ExportJob admJob(const TALVENExportJobSource& source) {
  return [source](const QString& destination, JobStages& stages) {
    // Not const, because the scene is moved out of it further down; nothing may read start.scene
    // after that.
    JobStart start = takeJobStart(source, destination, true);
    const ExportHubWriters& writers = source.writers;
    if (!start.scene || !writers.adm) return false;
    // The flag goes to the writer alone. The object limit below applies whether it is set or not.
    const bool profile = start.settings.dolbyProfile;
    // Limit and budget are the same number here, so a scene over the limit is reduced to the limit
    // itself; the IAB job passes two different values.
    return writeReduced(stages, writers, std::move(*start.scene), kProfileObjectLimit, kProfileObjectLimit,
                        kProfileBedLayout, [&](const TALVENNeutralScene& scene, const TALVENProgress& progress) {
                          return writers.adm(scene, destination.toStdString(), profile, progress);
                        });
  };
}

ExportJob iabJob(const TALVENExportJobSource& source, int fps) {
  return [source, fps](const QString& destination, JobStages& stages) {
    JobStart start = takeJobStart(source, destination, true);
    const ExportHubWriters& writers = source.writers;
    if (!start.scene || !writers.iab) return false;
    // Past the limit the objects shrink to what leaves room for the new
    // 7.1.4 bed beside the scene's own bed channels.
    const int budget = iabObjectBudget(start.scene->scene);
    // The budget has to be worked out before this call, since the scene is moved away here.
    return writeReduced(stages, writers, std::move(*start.scene), kIABObjectLimit, budget, kIABReductionLayout,
                        [&](const TALVENNeutralScene& scene, const TALVENProgress& progress) {
                          return writers.iab(scene, destination.toStdString(), fps, progress);
                        });
  };
}

ExportJob iamfJob(const TALVENExportJobSource& source, const QString& layout) {
  // The layout is fixed when the job is made, while the loudness target is read when the job
  // starts. The writer gets the destination directly, without renderForPass.
  return [source, layout = layout.toStdString()](const QString& destination, JobStages& stages) {
    const JobStart start = takeJobStart(source, destination, true);
    if (!start.scene || !source.writers.iamf) return false;
    return source.writers.iamf(start.scene->scene, destination.toStdString(), layout,
                               start.window.iamfLoud.toStdString(), stages.stage(1.0));
  };
}

ExportJob binauralJob(const TALVENExportJobSource& source, const QString& via) {
  return [source, via = via.toStdString()](const QString& destination, JobStages& stages) {
    JobStart start = takeJobStart(source, destination, true);
    if (!start.scene) return false;
    const ExportHubWriters& writers = source.writers;
    // Taken once, outside the render callbacks, so a render reports into the same share however
    // often the callback runs.
    const TALVENProgress progress = stages.stage(1.0);
    // In this mode the sound is folded to two channels by the downfold writer, and neither the
    // route nor the head is used.
    if (start.settings.binMode == QLatin1String("stereo"))
      return writers.downfold &&
             renderForPass(start, destination.toStdString(), [&](const auto& scene, const std::string& path) {
               return writers.downfold(scene, "2.0", path, progress, start.scene->snapshot);
             });
    // Fetched before the render so that the callback can use it without another visit to the main
    // thread.
    const TALVENBinauralHead head = headOnMainThread(start.settings.binProfile);
    return writers.binaural &&
           renderForPass(start, destination.toStdString(), [&](const auto& scene, const std::string& path) {
             return writers.binaural(scene, via, path, head, progress);
           });
  };
}

ExportJob ambisonicsJob(const TALVENExportJobSource& source, int order) {
  // The order is fixed when the job is made, but the peak setting that renderForPass consults is
  // read when it starts. This writer takes no panning snapshot, unlike downfold.
  return [source, order](const QString& destination, JobStages& stages) {
    const JobStart start = takeJobStart(source, destination, true);
    if (!start.scene || !source.writers.ambisonics) return false;
    const TALVENProgress progress = stages.stage(1.0);
    return renderForPass(start, destination.toStdString(), [&](const auto& scene, const std::string& path) {
      return source.writers.ambisonics(scene, order, path, progress);
    });
  };
}

ExportJob multichannelJob(const TALVENExportJobSource& source, const QString& layout) {
  return [source, layout = layout.toStdString()](const QString& destination, JobStages& stages) {
    const JobStart start = takeJobStart(source, destination, true);
    if (!start.scene || !source.writers.downfold) return false;
    const TALVENProgress progress = stages.stage(1.0);
    // Uses the writer of the binaural card's stereo mode, but with the chosen layout. The snapshot
    // is the one taken with the scene, so later changes to the panning tables do not reach the
    // render.
    return renderForPass(start, destination.toStdString(), [&](const auto& scene, const std::string& path) {
      return source.writers.downfold(scene, layout, path, progress, start.scene->snapshot);
    });
  };
}

ExportJob videoJob(const TALVENExportJobSource& source, TALVENVideoExport request) {
  return [source, request = std::move(request)](const QString& destination, JobStages& stages) {
    // Both names exist before anything is written, so the removal at the end knows them whichever
    // path runs and wherever it stops.
    const VideoTemporaries files;
    const JobStart start = takeJobStart(source, destination, true);
    bool ok = false;
    // Without a scene ok stays false and control still reaches the removal below. An early return
    // here would skip it.
    if (start.scene)
      ok = request.audio == QLatin1String("iamf")
               ? videoWithIAMF(stages, source.writers, start, request, files, destination.toStdString())
               : videoWithWAV(stages, source.writers, start, request, files, destination.toStdString());
    removeVideoTemporaries(files);
    return ok;
  };
}

ExportHubJobs exportHubJobs() {
  // C++ requires designated initialisers to follow the order in which the struct declares its
  // members, so a new job has to be slotted in at its declared place.
  return {.writers = ExportHubWriters::program(),
          .package = packageJob,
          .delivery = deliveryJob,
          .adm = admJob,
          .iab = iabJob,
          .iamf = iamfJob,
          .binaural = binauralJob,
          .ambisonics = ambisonicsJob,
          .multichannel = multichannelJob,
          .video = videoJob};
}
