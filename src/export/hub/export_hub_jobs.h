#pragma once
// The jobs behind the export hub's cards: each builds what its writer needs
// from the open project and the hub's settings, calls one writer (ADM and IAB
// may first fold surplus objects into a bed) and reports the writer's progress
// as steps of the job (app/job_stages.h). What reads the project or the program's
// tables (the scene, the panning snapshot, the package) runs on the main thread
// while the job waits, so later edits never reach a running job. Jobs run on
// the background pool.
#include "core/neutral_scene.h"
#include "export/hub/export_job.h"
#include "formats/render/pan_snapshot.h"

#include <QString>

class EditProject;

// The scene every interchange job starts from, with the panning tables of the moment.
struct TALVENExportScene {
  TALVENNeutralScene scene;
  TALVENPanSnapshot snapshot;
};

// The project's scene named after its title (the destination's file name
// without its extension when the title is empty), every element raised or
// lowered by the object mixer's volume in dB. Main thread.
TALVENExportScene buildExportScene(const EditProject& project, const QString& destination);

// The program's jobs for the hub: its writers and the jobs of the cards below.
ExportHubJobs exportHubJobs();

// The jobs of the cards; each reads its settings when it runs.
ExportJob packageJob(const TALVENExportJobSource& source);
ExportJob deliveryJob(const TALVENExportJobSource& source);
ExportJob admJob(const TALVENExportJobSource& source);
ExportJob iabJob(const TALVENExportJobSource& source, int fps);
ExportJob iamfJob(const TALVENExportJobSource& source, const QString& layout);
ExportJob binauralJob(const TALVENExportJobSource& source, const QString& via);
ExportJob ambisonicsJob(const TALVENExportJobSource& source, int order);
ExportJob multichannelJob(const TALVENExportJobSource& source, const QString& layout);

// The size of the video card's black picture.
inline constexpr int kBlackVideoWidth = 1920;
inline constexpr int kBlackVideoHeight = 1080;
// The layout an IAMF sound under a picture is always encoded in.
inline constexpr const char* kVideoIAMFLayout = "7.1.4";

// The scene's sound under the request's picture (or a black one as long as the
// sound) as an MPEG-4 movie. Its temporary files lie in the temporary base and
// go on every path, a failure or a cancel included.
ExportJob videoJob(const TALVENExportJobSource& source, TALVENVideoExport request);
