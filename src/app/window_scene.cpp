/*
 * Keeps the table of the application's windows and turns each row into a TALVENWindowScene. The
 * list is built once, at the first call of windowScenes, and not changed afterwards, so the
 * pointers windowScene returns stay valid while the program runs; the window registry relies on
 * this when a placeholder keeps one for its title. Titles are stored as keys and looked up only in
 * sceneTitle, at the moment they are needed.
 */
#include "app/window_scene.h"

#include "core/localized_text.h"

namespace {

// Plain pointers and numbers let the table be constexpr. Rows are filled by position, so the
// fields must keep the order of the columns: two swapped flags would still compile.
struct WindowRow {
  const char* id;
  const char* title;  // key, or the fixed text when fixed is true
  bool fixed;
  int width, height;  // 0: no default size
  // edit and model decide whether the registry asks for the shared object at opening; where they
  // are false, the content's builder finds a null pointer in its context.
  bool hidden, follows, edit, model, dark, floating;
};

// Columns: id, title, fixed, default size, hidden title bar, size follows
// content, EditProject, StudioModel, dark, floating.
constexpr WindowRow rows[] = {
    {"main", "talven Studio", true, 0, 0, false, false, true, true, true, false},
    {"profileEditor", "pe_title", false, 900, 620, false, false, false, false, false, false},
    {"editProfile", "prof_title", false, 880, 600, false, false, true, false, false, false},
    {"physicsMonitor", "phys_monitor", false, 640, 460, false, false, true, false, false, false},
    {"systemCheck", "check_title", false, 0, 0, false, true, false, false, false, false},
    {"loudnessCheck", "lc_title", false, 0, 0, false, true, false, false, false, false},
    {"batchExport", "batch_title", false, 0, 0, false, false, false, false, true, false},
    {"pathEditor", "path_title", false, 980, 680, false, false, true, false, true, false},
    {"spaceMonitor", "space_monitor", false, 0, 0, false, false, true, false, true, false},
    {"stemSplitTools", "stemsplit_tools_title", false, 0, 0, false, false, true, false, false, false},
    {"objectMixer", "object_mixer", false, 0, 0, false, false, true, true, true, true},
    {"rigFX", "rig_fx", false, 760, 540, false, false, false, false, true, false},
    {"heatmap", "heatmap", false, 0, 0, false, false, true, true, true, false},
    {"playerVideo", "player_video", false, 960, 540, false, false, false, false, true, false},
    {"liveTap", "livetap_title", false, 0, 0, false, true, false, false, true, false},
    {"mainMixer", "main_mixer", false, 0, 0, false, true, true, true, true, true},
    {"settings", "settings", false, 0, 0, false, true, true, false, false, false},
    {"talvenTransport", "Transport", true, 1000, 160, true, true, false, true, true, true},
    {"exportHub", "export_title", false, 0, 0, false, false, true, false, true, false},
    {"importHub", "import_title", false, 0, 0, false, false, true, false, true, false},
    {"liftHub", "lift_title", false, 900, 340, false, false, true, false, true, false},
    {"trackSheet", "track_sheet", false, 1180, 560, false, false, true, false, true, false},
    {"shortcuts", "shortcuts_title", false, 520, 720, false, false, false, false, true, false},
    {"distEditor", "dist_title", false, 0, 0, false, false, false, false, true, false},
    {"liftSplit", "lsplit_title", false, 0, 0, false, false, true, false, true, false},
    {"admImport", "adm_import", false, 0, 0, false, false, true, false, true, false},
    {"iamfImport", "iamf_import", false, 0, 0, false, true, true, false, false, false},
    {"mchImport", "mch_import", false, 0, 0, false, false, true, false, true, false},
    {"stemImport", "stem_import", false, 0, 0, false, false, true, false, true, false},
    {"zyliaImport", "zyl_window", false, 0, 0, false, false, true, false, true, false},
    {"arrayImport", "arr_import_window", false, 0, 0, false, false, true, false, true, false},
    {"arrayRecorder", "rec_window", false, 0, 0, false, false, true, false, true, false},
    {"arrayEditor", "arre_window", false, 0, 0, false, false, true, false, true, false},
    {"stemPlayer", "stem_player", false, 420, 240, true, true, false, false, true, false},
    {"stemInfo", "stem_info", false, 460, 550, true, true, false, false, true, false},
    {"videoSync", "vid_title", false, 720, 480, false, false, true, false, true, false},
};

// The row "profileEditor" becomes a scene with the title key "pe_title", no fixed title and a
// default size of 900 x 620.
std::vector<TALVENWindowScene> buildScenes() {
  std::vector<TALVENWindowScene> scenes;
  for (const WindowRow& row : rows) {
    TALVENWindowScene scene;
    scene.id = QString::fromLatin1(row.id);
    (row.fixed ? scene.fixedTitle : scene.titleKey) = QString::fromUtf8(row.title);
    // Only the width is tested, so a row gives both numbers or neither. Without a default size the
    // registry opens a window at its content's size hint, or at the size it was last closed with.
    // For a row whose size follows its content, such as "stemPlayer", the registry uses the
    // numbers only as a placeholder's size.
    if (row.width > 0) scene.defaultSize = QSize(row.width, row.height);
    scene.hiddenTitleBar = row.hidden;
    scene.sizeFollowsContent = row.follows;
    scene.usesEditProject = row.edit;
    scene.usesStudioModel = row.model;
    scene.dark = row.dark;
    scene.floating = row.floating;
    scenes.push_back(scene);
  }
  return scenes;
}

}  // namespace

const std::vector<TALVENWindowScene>& windowScenes() {
  // A function-local static is built on first use, so callers need not care about the order in
  // which globals are initialised.
  static const std::vector<TALVENWindowScene> scenes = buildScenes();
  return scenes;
}

// Compares ids exactly, case included, one row after the other. An unknown id gives null, and the
// registry's open then opens nothing.
const TALVENWindowScene* windowScene(const QString& id) {
  for (const TALVENWindowScene& scene : windowScenes())
    if (scene.id == id) return &scene;
  return nullptr;
}

QString sceneTitle(const TALVENWindowScene& scene) {
  // The main window's title comes from the constant, whatever its row says. Of the others,
  // "talvenTransport" has a fixed title that stays the same in each language, while "heatmap" is
  // looked up at each call, which is how refreshTitles gets the new language.
  if (scene.id == mainWindowId) return mainWindowTitle;
  return scene.fixedTitle.isEmpty() ? talvenLocalized(scene.titleKey) : scene.fixedTitle;
}
