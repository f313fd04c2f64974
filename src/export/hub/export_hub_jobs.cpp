#include "export/hub/export_hub_jobs.h"

#include "analysis/loudness_target.h"
#include "core/folders.h"
#include "core/player_queries.h"
#include "export/hub/export_hub_model.h"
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

using Mapping = ExportHubModel::Mapping;

// Progress reports of a writer, through one mapping of the hub.
TALVENProgress reporting(const QPointer<ExportHubModel>& hub, Mapping mapping) {
  return [hub, mapping](double fraction) { ExportHubModel::postProgress(hub, mapping, fraction); };
}

// What an interchange job reads before it writes, taken on the main thread.
struct JobStart {
  std::optional<TALVENExportScene> scene;  // none when the project is gone
  TALVENExportSettings settings;
  QString iamfLoud = QStringLiteral("youtube");  // the hub's window state, initial when the hub is gone
  QString tlvdCodec = QStringLiteral("opus");
};

JobStart takeJobStart(const QPointer<ExportHubModel>& hub, const QPointer<EditProject>& edit,
                      const QString& destination, bool withScene) {
  JobStart start;
  waitForMainThread([&] {
    start.settings = TALVENExportSettings::stored();
    if (hub) {
      start.iamfLoud = hub->iamfLoud();
      start.tlvdCodec = hub->tlvdCodec();
    }
    if (withScene && edit) start.scene = buildExportScene(*edit, destination);
  });
  return start;
}

// ADM and IAB: surplus objects folded into a bed in a job folder, the title put
// back, then the writer. The folder goes when the job ends.
bool writeReduced(const QPointer<ExportHubModel>& hub, const ExportHubWriters& writers, TALVENExportScene exported,
                  int limit, int budget, const char* layout,
                  const std::function<bool(const TALVENNeutralScene&, const TALVENProgress&)>& write) {
  std::optional<TALVENWorkFolder> folder;
  if (objectChannelCount(exported.scene) > static_cast<size_t>(limit)) {
    folder.emplace("talven_reduce_" + freshUUIDText());
    if (folder->path().empty() || !writers.reduce) return false;
    std::optional<TALVENNeutralScene> reduced = writers.reduce(exported.scene, budget, layout, folder->path(),
                                                               reporting(hub, Mapping::reduction), exported.snapshot);
    if (!reduced) return false;
    exported.scene = std::move(*reduced);
  }
  ExportHubModel::postProgress(hub, Mapping::title);
  return write(exported.scene, reporting(hub, Mapping::writingAfterReduction));
}

// A WAVE render of the job's scene into the destination; with the peak-safe
// pass on, made so that the pass never receives it clipped.
bool renderForPass(const JobStart& start, const std::string& destination,
                   const std::function<bool(const TALVENNeutralScene& scene, const std::string& path)>& write) {
  const TALVENNeutralScene& scene = start.scene->scene;
  if (!start.settings.peakSafe) return write(scene, destination);
  return renderWithoutClipping(
      destination, [&](const std::string& path, float gainDB) { return write(addingGain(scene, gainDB), path); },
      kExportPeakCeilingDB);
}

// The head of a binaural render, looked up on the main thread that owns the profile store.
TALVENBinauralHead headOnMainThread(const QString& profileId) {
  TALVENBinauralHead head;
  waitForMainThread([&] { head = binauralHead(profileId.toStdString()); });
  return head;
}

// The video job's sound and black picture, named when the job starts.
struct VideoTemporaries {
  std::string wav, black;
  VideoTemporaries() {
    const std::string base = talvenTempFolder().toStdString();
    wav = base + "talven_va_" + freshUUIDText() + ".wav";
    black = base + "talven_vb_" + freshUUIDText() + ".mp4";
  }
};

void removeVideoTemporaries(const VideoTemporaries& files) {
  removeFileItem(QString::fromStdString(files.wav));
  removeFileItem(QString::fromStdString(files.black));
}

std::optional<std::string> pictureOf(const TALVENVideoExport& request) {
  if (!request.picture) return std::nullopt;
  return request.picture->toStdString();
}

// Seconds of a written sound file; 0 when it does not open.
double soundSeconds(const std::string& path) {
  const auto reader = AudioFileReader::open(path);
  if (!reader || reader->sampleRate() <= 0) return 0;
  return static_cast<double>(reader->length()) / reader->sampleRate();
}

// The sound as IAMF in its own temporary file (gone on every path), a black
// picture as long as the scene when asked for, then the MPEG-4 mux.
bool videoWithIAMF(const QPointer<ExportHubModel>& hub, const ExportHubWriters& writers, const JobStart& start,
                   const TALVENVideoExport& request, const VideoTemporaries& files, const std::string& destination) {
  const std::string iamf = talvenTempFolder().toStdString() + "mx_" + freshUUIDText().substr(0, 8) + ".iamf";
  const auto done = [&iamf](bool ok) {
    removeFileItem(QString::fromStdString(iamf));
    return ok;
  };
  const TALVENNeutralScene& scene = start.scene->scene;
  if (!writers.iamf || !writers.iamf(scene, iamf, kVideoIAMFLayout, start.iamfLoud.toStdString(),
                                     reporting(hub, Mapping::videoIAMF)))
    return done(false);
  std::optional<std::string> picture = pictureOf(request);
  if (request.black) {
    ExportHubModel::postProgress(hub, Mapping::videoIAMFBlackStart);
    if (!writers.blackVideo || !writers.blackVideo(files.black, kBlackVideoWidth, kBlackVideoHeight,
                                                   reporting(hub, Mapping::videoIAMFBlack), renderLength(scene)))
      return done(false);
    picture = files.black;
  }
  ExportHubModel::postProgress(hub, Mapping::videoIAMFMux);
  return done(writers.mp4Mux && writers.mp4Mux(iamf, picture, destination, request.offsetSeconds));
}

// The sound rendered binaurally or downfolded into the temporary WAV, a black
// picture as long as that file when asked for, then the sound under the picture.
bool videoWithWAV(const QPointer<ExportHubModel>& hub, const ExportHubWriters& writers, const JobStart& start,
                  const TALVENVideoExport& request, const VideoTemporaries& files, const std::string& destination) {
  const TALVENExportScene& exported = *start.scene;
  bool rendered = false;
  if (request.audio == QLatin1String("binaural")) {
    rendered = writers.binaural &&
               writers.binaural(exported.scene, request.via.toStdString(), files.wav,
                                headOnMainThread(start.settings.binProfile), reporting(hub, Mapping::videoSound));
  } else {
    const std::string layout = request.audio == QLatin1String("stereo") ? "2.0" : request.audio.toStdString();
    rendered = writers.downfold && writers.downfold(exported.scene, layout, files.wav,
                                                    reporting(hub, Mapping::videoSound), exported.snapshot);
  }
  if (!rendered) return false;
  std::optional<std::string> picture = pictureOf(request);
  if (request.black) {
    // A sound that does not open gives a length of 0, which the black writer refuses.
    const double seconds = soundSeconds(files.wav);
    ExportHubModel::postProgress(hub, Mapping::videoBlackStart);
    if (!writers.blackVideo || !writers.blackVideo(files.black, kBlackVideoWidth, kBlackVideoHeight,
                                                   reporting(hub, Mapping::videoBlack), seconds))
      return false;
    picture = files.black;
  }
  if (!picture) return false;
  return writers.videoMux &&
         writers.videoMux(*picture, files.wav, destination, reporting(hub, Mapping::videoMux), request.offsetSeconds);
}

}  // namespace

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
  w.mp4Mux = [](const std::string& audio, const std::optional<std::string>& movie, const std::string& destination,
                double offset) { return muxMP4(audio, movie, destination, offset); };
  return w;
}

TALVENExportScene buildExportScene(const EditProject& project, const QString& destination) {
  std::string name = project.title();
  if (name.empty()) name = QFileInfo(destination).completeBaseName().toStdString();
  TALVENExportScene exported;
  exported.scene = addingGain(projectToNeutralScene(project, name), mixerVolumeDB());
  exported.snapshot = TALVENPanSnapshot::current();
  return exported;
}

ExportJob packageJob(ExportHubModel& hub) {
  return [edit = QPointer<EditProject>(hub.edit()), writers = hub.writers()](const QString& destination) {
    bool ok = false;
    waitForMainThread([&] { ok = edit && writers.savePackage && writers.savePackage(*edit, destination); });
    return ok;
  };
}

ExportJob deliveryJob(ExportHubModel& hub) {
  return [hub = QPointer<ExportHubModel>(&hub), edit = QPointer<EditProject>(hub.edit()),
          writers = hub.writers()](const QString& destination) {
    const JobStart start = takeJobStart(hub, edit, destination, false);
    if (!edit || !writers.delivery) return false;
    TLVDeliveryConfig config;
    config.sliceSec = 4.0;
    config.codec = start.tlvdCodec.toStdString();
    config.opusKbps = 96;
    config.edgeFadeSec = 0.008;
    config.bedDensity = 0.9;
    // The writer hops to the project's thread itself for what it reads there.
    return writers.delivery(*edit, destination, config, reporting(hub, Mapping::plain));
  };
}

ExportJob admJob(ExportHubModel& hub) {
  return [hub = QPointer<ExportHubModel>(&hub), edit = QPointer<EditProject>(hub.edit()),
          writers = hub.writers()](const QString& destination) {
    JobStart start = takeJobStart(hub, edit, destination, true);
    if (!start.scene || !writers.adm) return false;
    const bool profile = start.settings.dolbyProfile;
    return writeReduced(hub, writers, std::move(*start.scene), kADMObjectBudget, kADMObjectBudget,
                        kADMReductionLayout, [&](const TALVENNeutralScene& scene, const TALVENProgress& progress) {
                          return writers.adm(scene, destination.toStdString(), profile, progress);
                        });
  };
}

ExportJob iabJob(ExportHubModel& hub, int fps) {
  return [hub = QPointer<ExportHubModel>(&hub), edit = QPointer<EditProject>(hub.edit()), writers = hub.writers(),
          fps](const QString& destination) {
    JobStart start = takeJobStart(hub, edit, destination, true);
    if (!start.scene || !writers.iab) return false;
    // Past the limit the objects shrink to what leaves room for the new
    // 7.1.4 bed beside the scene's own bed channels.
    const int budget = iabObjectBudget(start.scene->scene);
    return writeReduced(hub, writers, std::move(*start.scene), kIABObjectLimit, budget, kIABReductionLayout,
                        [&](const TALVENNeutralScene& scene, const TALVENProgress& progress) {
                          return writers.iab(scene, destination.toStdString(), fps, progress);
                        });
  };
}

ExportJob iamfJob(ExportHubModel& hub, const QString& layout) {
  return [hub = QPointer<ExportHubModel>(&hub), edit = QPointer<EditProject>(hub.edit()), writers = hub.writers(),
          layout = layout.toStdString()](const QString& destination) {
    const JobStart start = takeJobStart(hub, edit, destination, true);
    if (!start.scene || !writers.iamf) return false;
    return writers.iamf(start.scene->scene, destination.toStdString(), layout, start.iamfLoud.toStdString(),
                        reporting(hub, Mapping::plain));
  };
}

ExportJob binauralJob(ExportHubModel& hub, const QString& via) {
  return [hub = QPointer<ExportHubModel>(&hub), edit = QPointer<EditProject>(hub.edit()), writers = hub.writers(),
          via = via.toStdString()](const QString& destination) {
    JobStart start = takeJobStart(hub, edit, destination, true);
    if (!start.scene) return false;
    if (start.settings.binMode == QLatin1String("stereo"))
      return writers.downfold &&
             renderForPass(start, destination.toStdString(), [&](const auto& scene, const std::string& path) {
               return writers.downfold(scene, "2.0", path, reporting(hub, Mapping::plain), start.scene->snapshot);
             });
    const TALVENBinauralHead head = headOnMainThread(start.settings.binProfile);
    return writers.binaural &&
           renderForPass(start, destination.toStdString(), [&](const auto& scene, const std::string& path) {
             return writers.binaural(scene, via, path, head, reporting(hub, Mapping::plain));
           });
  };
}

ExportJob ambisonicsJob(ExportHubModel& hub, int order) {
  return [hub = QPointer<ExportHubModel>(&hub), edit = QPointer<EditProject>(hub.edit()), writers = hub.writers(),
          order](const QString& destination) {
    const JobStart start = takeJobStart(hub, edit, destination, true);
    if (!start.scene || !writers.ambisonics) return false;
    return renderForPass(start, destination.toStdString(), [&](const auto& scene, const std::string& path) {
      return writers.ambisonics(scene, order, path, reporting(hub, Mapping::plain));
    });
  };
}

ExportJob multichannelJob(ExportHubModel& hub, const QString& layout) {
  return [hub = QPointer<ExportHubModel>(&hub), edit = QPointer<EditProject>(hub.edit()), writers = hub.writers(),
          layout = layout.toStdString()](const QString& destination) {
    const JobStart start = takeJobStart(hub, edit, destination, true);
    if (!start.scene || !writers.downfold) return false;
    return renderForPass(start, destination.toStdString(), [&](const auto& scene, const std::string& path) {
      return writers.downfold(scene, layout, path, reporting(hub, Mapping::plain), start.scene->snapshot);
    });
  };
}

ExportJob videoJob(ExportHubModel& hub, TALVENVideoExport request) {
  return [hub = QPointer<ExportHubModel>(&hub), edit = QPointer<EditProject>(hub.edit()), writers = hub.writers(),
          request = std::move(request)](const QString& destination) {
    const VideoTemporaries files;
    const JobStart start = takeJobStart(hub, edit, destination, true);
    bool ok = false;
    if (start.scene)
      ok = request.audio == QLatin1String("iamf")
               ? videoWithIAMF(hub, writers, start, request, files, destination.toStdString())
               : videoWithWAV(hub, writers, start, request, files, destination.toStdString());
    removeVideoTemporaries(files);
    return ok;
  };
}
