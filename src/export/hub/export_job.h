#pragma once
// What a job of the export hub's cards is and what it works from: the writers
// it calls, the project held weakly and the hub's window state. The hub is
// given the program's jobs (export_hub_jobs.h) by the composition root, so the
// hub and its jobs know only this.
#include "app/job_stages.h"
#include "core/neutral_scene.h"
#include "formats/render/binaural_render.h"
#include "formats/render/downfold.h"
#include "formats/render/pan_snapshot.h"
#include "project/delivery_export.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class EditProject;

// A job: writes the destination, telling its progress in steps; true when it was written.
using ExportJob = std::function<bool(const QString& destination, JobStages& stages)>;

// What the video job gets from its command, in this order.
struct TALVENVideoExport {
  QString audio;                   // "binaural", "stereo", "iamf" or a speaker layout
  std::optional<QString> picture;  // the chosen movie; none with a black picture
  bool black = false;
  double offsetSeconds = 0;        // sound shift against the picture
  QString via;                     // layout of the binaural render
};

// The writers the jobs call, the program's own by default.
struct ExportHubWriters {
  std::function<bool(EditProject& project, const QString& destination)> savePackage;  // main thread
  std::function<bool(EditProject&, const QString&, const TLVDeliveryConfig&, const TLVExportProgress&)> delivery;
  std::function<std::optional<TALVENNeutralScene>(const TALVENNeutralScene&, int limit, const std::string& layout,
                                                  const std::string& folder, const TALVENProgress&,
                                                  const std::optional<TALVENPanSnapshot>&)>
      reduce;
  std::function<bool(const TALVENNeutralScene&, const std::string&, bool profile, const TALVENProgress&)> adm;
  std::function<bool(const TALVENNeutralScene&, const std::string&, int fps, const TALVENProgress&)> iab;
  std::function<bool(const TALVENNeutralScene&, const std::string&, std::string_view layout,
                     const std::string& loudnessTarget, const TALVENProgress&)>
      iamf;
  std::function<bool(const TALVENNeutralScene&, std::string_view via, const std::string&, const TALVENBinauralHead&,
                     const TALVENProgress&)>
      binaural;
  std::function<bool(const TALVENNeutralScene&, std::string_view layout, const std::string&, const TALVENProgress&,
                     const std::optional<TALVENPanSnapshot>&)>
      downfold;
  std::function<bool(const TALVENNeutralScene&, int order, const std::string&, const TALVENProgress&)> ambisonics;
  // The video card's picture and its two muxes: the sound as WAV under a
  // movie, the sound as IAMF with or without one.
  std::function<bool(const std::string& destination, int width, int height, const TALVENProgress&, double seconds)>
      blackVideo;
  std::function<bool(const std::string& movie, const std::string& audio, const std::string& destination,
                     const TALVENProgress&, double offset_s)>
      videoMux;
  std::function<bool(const std::string& audio, const std::optional<std::string>& movie, const std::string& destination,
                     double offset_s)>
      mp4Mux;

  // The program's writers.
  static ExportHubWriters program();
};

// Object budgets and the bed layouts that take the surplus; ADM's are the
// writer's profile's (kProfileObjectLimit, kProfileBedLayout).
inline constexpr int kIABObjectLimit = 128;
inline constexpr const char* kIABReductionLayout = "7.1.4";

// The hub's window state that the jobs read, as a fresh hub starts it.
struct TALVENExportWindowState {
  QString iamfLoud = QStringLiteral("youtube");
  QString tlvdCodec = QStringLiteral("opus");
};

// What every job of the hub works from: the project (held weakly), the
// writers, and the hub's window state read on the main thread when the job
// gets there (the initial state once the hub is gone).
struct TALVENExportJobSource {
  QPointer<EditProject> edit;
  ExportHubWriters writers;
  std::function<TALVENExportWindowState()> windowState;
};

// The writers and the job of each card that the hub runs.
struct ExportHubJobs {
  using Plain = std::function<ExportJob(const TALVENExportJobSource&)>;
  using Layout = std::function<ExportJob(const TALVENExportJobSource&, const QString& layout)>;
  using Number = std::function<ExportJob(const TALVENExportJobSource&, int)>;
  ExportHubWriters writers;
  Plain package, delivery, adm;
  Number iab;         // frames per second
  Layout iamf;
  Layout binaural;    // the render's layout
  Number ambisonics;  // the order
  Layout multichannel;
  std::function<ExportJob(const TALVENExportJobSource&, TALVENVideoExport request)> video;
};
