/*
 * Drives whole projects through their life on disk: saving as a ZIP package, opening, failed opens
 * and saves, autosave, clearing and restoring. Each test builds an EditProject from a recorder's
 * context, gives it one short WAV track where it needs one, and then checks both the object's
 * state and the files left behind. Command line tools such as unzip and zipinfo act as independent
 * readers and writers of the packages. Time comes from the recorder's clock, which moves just when
 * a test advances it, so polls and autosaves run on demand. The session folder is shared state, so
 * it is deleted before a test starts and again between the rounds of several loops.
 */
#include "core/localized_text.h"
#include "core/package_types.h"
#include "core/prefs.h"
#include "project/edit_project.h"
#include "project/motion_driver.h"
#include "recording_views.h"
#include "support/file_text.h"
#include "recording_context.h"
#include "support/float_wav.h"
#include "support/permission_checks.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace project_lifecycle_test {

namespace fs = std::filesystem;

namespace {

// The standard output of a shell command.
std::string run(const std::string& command) {
  std::string out;
  // The redirection binds to the last command of the line, so in "cd x && zip y" the errors of zip
  // are captured but those of cd are not. If the pipe cannot be opened the result is an empty
  // string, which callers see as missing text.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  // fgets stops at a newline or after 4095 characters, so a longer line arrives in pieces that the
  // append joins again.
  std::array<char, 4096> buffer{};
  while (fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
  // The exit status is dropped, so a caller has to judge success by the output or by the files the
  // command left.
  pclose(pipe);
  return out;
}

// Single quotes make the shell take spaces and special characters literally. The path itself must
// hold no single quote, since that would end the quoting.
std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

class ProjectLifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    // The session folder has one fixed place for all tests, so what an earlier test left there
    // would otherwise be taken for this test's project.
    QDir(editSessionFolder()).removeRecursively();
    scratch = fs::path(QDir::tempPath().toStdString()) / "lifecycle";
    // Emptied before it is created, so packages from an earlier run cannot satisfy an existence
    // check.
    fs::remove_all(scratch);
    fs::create_directories(scratch);
  }

  fs::path session() const { return editSessionFolder().toStdString(); }

  // One track whose audio lies in the project's folder.
  void addTrack(EditProject& p) {
    // Follows projectDir instead of session(), so the same helper serves projects in the session
    // folder and in a user's folder.
    const fs::path folder = fs::path(p.projectDir().toStdString()) / "tracks";
    // 4800 frames at 48000 per second are the 0.1 s that the track states as its duration below.
    testenv::writeFloatWav(folder / "a.wav", {std::vector<float>(4800, 0.25f)});
    EditTrack t;
    t.name = "A";
    t.filename = "a.wav";
    t.duration = 0.1;
    // Replaces the whole list, so the project has exactly one track afterwards. The push after it
    // leaves the project dirty, which the save and autosave tests build on.
    p.setTracks({t});
    p.markDirtyAndPush();
  }

  // Runs the event loop until the open's completion arrives.
  static std::optional<bool> openAndWait(EditProject& p, const fs::path& package) {
    // Three outcomes: true and false come from the completion, while an empty value means that it
    // did not arrive before the wait ended.
    std::optional<bool> result;
    p.openPackage(QString::fromStdString(package.string()), [&result](bool ok) { result = ok; });
    testenv::processEventsUntil([&result] { return result.has_value(); });
    return result;
  }

  fs::path scratch;
};

// A saved package is a stored ZIP of the folder's contents with no top folder,
// as the system's own tools read it, and opens again.
TEST_F(ProjectLifecycle, SavedPackageIsAStoredZipOfTheFolder) {
  // Declared before the project so that it is destroyed after it; the other tests keep the same
  // order.
  ContextRecorder rec;
  EditProject p(rec.context());
  addTrack(p);
  // Set after the track and not written out by the test, so finding it in the package shows that
  // saving writes the current state first.
  p.setTitle("Saved");
  const fs::path target = scratch / "saved.tlv";
  ASSERT_TRUE(p.savePackage(QString::fromStdString(target.string())));

  EXPECT_NE(run("unzip -t " + quoted(target)).find("No errors detected"), std::string::npos);
  std::set<std::string> names;
  std::istringstream listing(run("zipinfo " + quoted(target)));
  for (std::string line; std::getline(listing, line);) {
    // zipinfo starts the line of a file with "-" and that of a folder with "d"; this skips its
    // heading and its totals.
    if (line.empty() || (line[0] != '-' && line[0] != 'd')) continue;
    std::istringstream fields(line);
    std::string perms, version, os, size, kind, method, date, time, name;
    // The name is the ninth field. Reading by blanks cuts a name at its first space, so the packed
    // names must have none.
    fields >> perms >> version >> os >> size >> kind >> method >> date >> time >> name;
    // "stor" is zipinfo's word for an entry kept without compression.
    EXPECT_EQ(method, "stor") << line;
    names.insert(name);
  }
  EXPECT_EQ(names, (std::set<std::string>{"manifest.json", "spatial.json", "tracks/", "tracks/a.wav"}));
  EXPECT_NE(run("bsdtar -tf " + quoted(target)).find("tracks/a.wav"), std::string::npos);

  // A package the zip tool made from the same folder opens too.
  const fs::path zipped = scratch / "zipped.tlv";
  // Zipped from inside the folder, so the entries get no top folder. It has to happen before the
  // loop, whose opens replace what the session folder holds.
  run("cd " + quoted(session()) + " && zip -0 -r " + quoted(zipped) + " .");
  for (const fs::path& package : {target, zipped}) {
    SCOPED_TRACE(package.string());
    ContextRecorder other;
    EditProject opened(other.context());
    // A title unlike the saved one, so that "Saved" below can only come from the package.
    opened.setTitle("Before");
    ASSERT_TRUE(openAndWait(opened, package).value_or(false));
    EXPECT_EQ(opened.title(), "Saved");
    ASSERT_EQ(opened.tracks().size(), 1u);
    EXPECT_NEAR(opened.tracks()[0].duration, 0.1, 1e-9);
    EXPECT_EQ(opened.currentFileURL(), QString::fromStdString(package.string()));
    EXPECT_FALSE(opened.isLoading());
    EXPECT_EQ(opened.loadProgress(), 1.0);
    EXPECT_EQ(opened.loadPhase(), "loading_project");
  }
}

// While the package unpacks, the poll shows 0.9 × the unpacked share every 0.05 s
// of the project's clock; the end of the unpacking gives 0.9, the open's end 1.0.
TEST_F(ProjectLifecycle, OpenProgressFollowsTheUnpacking) {
  ContextRecorder rec;
  const fs::path package = scratch / "big.tlv";
  {
    // The block ends the source project before its folder is deleted and a second project opens
    // the package.
    EditProject source(rec.context());
    addTrack(source);
    // Long enough for several polls; beside the tracks, where nothing prunes it.
    std::ofstream(session() / "big.bin", std::ios::binary) << std::string(std::size_t{64} << 20, '\0');
    // The temporary stream above closes at the end of its statement, so all 67108864 bytes are on
    // disk before packing starts. Entries are stored uncompressed, so the unpacking has the full
    // amount to write.
    ASSERT_TRUE(source.savePackage(QString::fromStdString(package.string())));
  }
  QDir(editSessionFolder()).removeRecursively();
  EditProject p(rec.context());
  std::vector<double> shown;
  QObject::connect(&p, &EditProject::loadProgressChanged, [&] { shown.push_back(p.loadProgress()); });
  std::optional<bool> result;
  p.openPackage(QString::fromStdString(package.string()), [&result](bool ok) { result = ok; });
  // The condition also drives the clock: each check advances it by one poll interval of 0.05 s.
  // Without that step no poll would come due, however long the unpacking took.
  ASSERT_TRUE(testenv::processEventsUntil([&] {
    rec.clock->advance(0.05);
    return result.has_value();
  }));
  EXPECT_TRUE(*result);
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown.front(), 0.0);
  // With half the bytes unpacked a poll shows 0.9 × 0.5 = 0.45, and at the end 0.9 × 1 = 0.9. A
  // run may thus read 0, 0.45, 0.9, 1, with 0.9 in the last place but one.
  EXPECT_EQ(shown[shown.size() - 2], 0.9);
  EXPECT_EQ(shown.back(), 1.0);
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
  EXPECT_TRUE(std::ranges::any_of(shown, [](double v) { return v > 0 && v < 0.9; })) << "no poll while unpacking";
  const size_t after = shown.size();
  // One second is twenty poll intervals, so a poll still running would have had ample chance to
  // report.
  rec.clock->advance(1);
  EXPECT_EQ(shown.size(), after);  // the poll stopped with the open
}

// dirty and currentFileURL after each way of writing the project out.
TEST_F(ProjectLifecycle, WritingOutAndTheDirtyFlag) {
  ContextRecorder rec;
  EditProject p(rec.context());
  addTrack(p);
  const QString target = QString::fromStdString((scratch / "x.tlv").string());

  // The first of three previews; the count of recorded reads below includes it. A preview is a
  // copy for playback, so it leaves the project dirty and without a file of its own.
  ASSERT_TRUE(p.exportPreviewPackage());
  EXPECT_TRUE(p.dirty());
  EXPECT_FALSE(p.currentFileURL());
  const std::optional<QString> first = p.exportPreviewPackage();
  ASSERT_TRUE(first);
  // The name carries a UUID in capitals: groups of 8, 4, 4, 4 and 12 hexadecimal digits.
  EXPECT_TRUE(QRegularExpression("/talven_preview_[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.tlv$").match(*first).hasMatch())
      << first->toStdString();
  const std::optional<QString> second = p.exportPreviewPackage();
  ASSERT_TRUE(second);
  EXPECT_FALSE(QFile::exists(*first));  // the previous preview goes
  EXPECT_TRUE(QFile::exists(*second));
  // Each preview lets the engine read the folder's tracks while it is packed.
  size_t files = 0;
  // Only regular files add to the count, not the folders. It is taken after the exports, so all
  // three must have met the same number of files.
  for (const auto& entry : fs::recursive_directory_iterator(p.projectDir().toStdString())) files += entry.is_regular_file();
  const std::string read = "read " + p.projectDir().toStdString() + " " + std::to_string(files);
  EXPECT_EQ(rec.readAheads, std::vector<std::string>(3, read));

  // Writes the project to its folder, which clears dirty, but it names no package, so
  // currentFileURL stays empty.
  EXPECT_EQ(p.preparedProjectFolder(), p.projectDir());
  EXPECT_FALSE(p.dirty());
  EXPECT_FALSE(p.currentFileURL());

  // Makes the project dirty again; otherwise the cleared flag after the save would prove nothing.
  p.markDirtyAndPush();
  ASSERT_TRUE(p.savePackage(target));
  EXPECT_FALSE(p.dirty());
  EXPECT_EQ(p.currentFileURL(), target);
  EXPECT_EQ(rec.readAheads.size(), 3u) << "a saved package is not opened from the folder";
}

// Failing saves leave an existing package byte for byte and report the failure.
TEST_F(ProjectLifecycle, FailedSavesKeepTheOldPackage) {
  const fs::path locked = scratch / "locked";
  fs::create_directories(locked);
  const fs::path target = locked / "old.tlv";
  writeText(target, "the old package");
  struct Case {
    const char* name;
    bool withTracks;
    const char* key;
  };
  // Both cases meet the read-only folder, yet the first must report the missing tracks, so that
  // check has to win over the failing write.
  for (const Case& c : {Case{"no tracks", false, "no_tracks"}, Case{"read-only folder", true, "export_failed"}}) {
    SCOPED_TRACE(c.name);
    QDir(editSessionFolder()).removeRecursively();
    ContextRecorder rec;
    EditProject p(rec.context());
    if (c.withTracks) addTrack(p);
    // Read and execute let the old package be found and read, but no file can be created, renamed
    // or deleted in the folder.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    // Starts as true so that only a real false from the save satisfies the check below.
    bool saved = true;
    {
      const PermissionChecks checks;
      saved = p.savePackage(QString::fromStdString(target.string()));
    }
    // Restored before the checks, so the folder can be written and removed again whatever they
    // find.
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_FALSE(saved);
    EXPECT_EQ(p.lastError(), talvenLocalized(c.key));
    EXPECT_EQ(readFile(target), "the old package");
    EXPECT_FALSE(p.currentFileURL());
  }
}

// A package the restore cannot take leaves the project as it was: its folder
// (the session folder, or a folder of the user's) with its audio byte for
// byte, projectDir, the tracks and dirty; a save afterwards still packs the
// audio.
TEST_F(ProjectLifecycle, BrokenPackagesChangeNothing) {
  ASSERT_TRUE(testenv::toolInstalled("unzip"));
  // Builds a package from two JSON texts and returns its path. The source folder stays, and the
  // package without spatial.json is later made from one of them.
  const auto package = [this](const std::string& name, const std::string& spatial) {
    const fs::path source = scratch / ("source_" + name);
    writeText(source / "manifest.json", "{}");
    writeText(source / "spatial.json", spatial);
    const fs::path zip = scratch / (name + ".tlv");
    run("cd " + quoted(source) + " && zip -0 -q " + quoted(zip) + " manifest.json spatial.json");
    return zip;
  };
  // A number where a track object belongs; the next package has an object, but with no fields in
  // it.
  const fs::path notObjects = package("not_objects", R"({"tracks": [1]})");
  const fs::path noTrack = package("no_track", R"({"tracks": [{}]})");
  const fs::path noSpatial = scratch / "no_spatial.tlv";
  run("cd " + quoted(scratch / "source_no_track") + " && zip -0 -q " + quoted(noSpatial) + " manifest.json");
  const fs::path escaping = scratch / "escaping.tlv";
  // Python's zipfile stores the name it is given, so the entry can point above the target folder.
  // The quotes pass through two layers: C++ turns \\\" into \", and the shell turns that into a
  // plain quote for Python.
  run("python3 -c \"import zipfile; z = zipfile.ZipFile('" + escaping.string() +
      "', 'w'); z.writestr('manifest.json', '{}'); z.writestr('spatial.json', '{\\\"tracks\\\": []}'); "
      "z.writestr('../outside.txt', 'x'); z.close()\"");
  // run reports no failure of its own, so this shows that Python really made the package.
  ASSERT_TRUE(fs::exists(escaping));
  // Its contents alone would restore, since an empty track list is accepted. Cutting the file in
  // half removes the directory at the end of the ZIP, so the damage is the sole reason to fail.
  const fs::path truncated = package("truncated", R"({"tracks": []})");
  fs::resize_file(truncated, fs::file_size(truncated) / 2);
  const fs::path garbage = scratch / "garbage.tlv";
  writeText(garbage, "not a zip");

  const fs::path userFolder = scratch / "user project";
  for (const bool inUserFolder : {false, true}) {
    // Seven packages over two kinds of folder give 14 rounds; missing.tlv is a path at which no
    // file is made.
    for (const fs::path& broken : {notObjects, noTrack, noSpatial, escaping, truncated, garbage, scratch / "missing.tlv"}) {
      SCOPED_TRACE(broken.filename().string() + (inUserFolder ? " over a user folder" : ""));
      QDir(editSessionFolder()).removeRecursively();
      fs::remove_all(userFolder);
      ContextRecorder rec;
      EditProject p(rec.context());
      if (inUserFolder) p.resetProject(QString::fromStdString(userFolder.string()));
      const QString projectDir = p.projectDir();
      const fs::path folder = projectDir.toStdString();
      addTrack(p);
      p.setTitle("Kept");
      ASSERT_TRUE(p.writeJSONs());
      // Comes after the write, so dirty is true before the open whatever the write did to the
      // flag.
      p.markDirty();
      const std::string manifest = readFile(folder / "manifest.json");
      const std::string audio = readFile(folder / "tracks" / "a.wav");
      const std::optional<bool> ok = openAndWait(p, broken);
      // Separates an open that failed, as it should, from one whose completion did not arrive.
      ASSERT_TRUE(ok.has_value());
      EXPECT_FALSE(*ok);
      EXPECT_FALSE(p.isLoading());
      EXPECT_EQ(p.loadProgress(), 1.0);
      EXPECT_EQ(p.loadPhase(), "loading_project");
      EXPECT_EQ(p.lastError(), talvenLocalized("open_failed"));
      EXPECT_EQ(p.title(), "Kept");
      EXPECT_EQ(p.tracks().size(), 1u);
      EXPECT_EQ(p.projectDir(), projectDir);
      EXPECT_TRUE(p.dirty());
      EXPECT_EQ(readFile(folder / "manifest.json"), manifest);
      EXPECT_EQ(readFile(folder / "tracks" / "a.wav"), audio);
      // The synchronous open has to keep the same promise, and it runs on the state that the
      // failed asynchronous one left.
      EXPECT_FALSE(p.openPackageSync(QString::fromStdString(broken.string())));
      EXPECT_EQ(p.projectDir(), projectDir);
      EXPECT_EQ(readFile(folder / "manifest.json"), manifest);
      EXPECT_EQ(readFile(folder / "tracks" / "a.wav"), audio);

      const fs::path saved = scratch / "saved.tlv";
      ASSERT_TRUE(p.savePackage(QString::fromStdString(saved.string())));
      EXPECT_NE(run("unzip -t " + quoted(saved)).find("No errors detected"), std::string::npos);
      const fs::path unpacked = scratch / "saved";
      // unzip asks before it overwrites a file, so the result of the previous round has to go
      // first.
      fs::remove_all(unpacked);
      run("unzip -q " + quoted(saved) + " -d " + quoted(unpacked));
      EXPECT_EQ(readFile(unpacked / "tracks" / "a.wav"), audio);
    }
  }
}

// The live path store follows the project: a path drawn after a save is gone
// once the package is opened again (it no longer moves the track, nor is it
// written), and New empties the store.
TEST_F(ProjectLifecycle, LivePathsFollowTheProject) {
  ASSERT_TRUE(testenv::toolInstalled("jq"));
  ContextRecorder rec;
  EditProjectContext context = rec.context();
  std::vector<std::string> moved;
  // Filled before the project and the driver are built from the context. It notes the id of each
  // track that is moved and ignores the position.
  context.engine.setPosition.fill([&moved](const std::string& id, float, float, float) { moved.push_back(id); });
  EditProject p(context);
  RecordingViews views;
  TALVENMotionDriver driver(context, views, views);
  addTrack(p);
  EditTrack object = p.tracks().front();
  object.id = "trk_path";
  object.type = "spatial_object";
  object.patternOn = true;
  object.motionBy = "automation";  // nothing but a path would move it
  p.setTracks({object});
  const fs::path package = scratch / "no_path.tlv";
  // Saved before a path is set, so the package holds the track without one.
  ASSERT_TRUE(p.savePackage(QString::fromStdString(package.string())));

  TALVENPath path;
  path.nodes.resize(2);
  path.nodes[0].x = -1;
  path.nodes[0].travel = 2;
  path.nodes[1].x = 1;
  // Drives the motion once for the given time and counts the moves of this track in that step
  // alone, since the list is cleared first.
  const auto movedAt = [&](double time_s) {
    moved.clear();
    driver.driveMotion(p.tracks(), views, time_s, 120, 48000);
    return std::count(moved.begin(), moved.end(), "trk_path");
  };
  context.livePaths->setPath("trk_path", path);
  // The control for the later zero: it shows that the hook does see a move when a path exists.
  ASSERT_EQ(movedAt(0.5), 1) << "a path in the store moves the track";

  // An empty optional does not equal true, so an open that did not complete fails here too.
  ASSERT_EQ(openAndWait(p, package), true);
  EXPECT_EQ(context.livePaths->map().count("trk_path"), 0u);
  EXPECT_EQ(movedAt(1.0), 0);
  p.markDirty();
  ASSERT_TRUE(p.writeJSONs());
  // jq prints one flag per track, so "[false]" means one track and no path key in it.
  EXPECT_EQ(run("jq -c '[.tracks[] | has(\"path\")]' " + quoted(session() / "spatial.json")), "[false]\n");

  // The open removed the path, so it is set again to give New something to clear.
  context.livePaths->setPath("trk_path", path);
  p.clearSession(false);
  EXPECT_TRUE(context.livePaths->map().empty());
}

// A detached instance opens into its own folder: the session folder is untouched.
TEST_F(ProjectLifecycle, DetachedOpenStaysInItsOwnFolder) {
  ContextRecorder rec;
  EditProject edited(rec.context());
  addTrack(edited);
  edited.setTitle("Package");
  const fs::path package = scratch / "p.tlv";
  ASSERT_TRUE(edited.savePackage(QString::fromStdString(package.string())));
  // The session's manifest now differs from the package's, so an open that wrote into the session
  // folder would change the bytes compared at the end.
  edited.setTitle("Session");
  ASSERT_TRUE(edited.writeJSONs());
  const std::string sessionManifest = readFile(session() / "manifest.json");

  EditProject detached(makeDetachedEditContext());
  ASSERT_TRUE(detached.openPackageSync(QString::fromStdString(package.string())));
  EXPECT_EQ(detached.title(), "Package");
  EXPECT_NE(detached.projectDir(), editSessionFolder());
  EXPECT_TRUE(QFile::exists(detached.projectDir() + "/tracks/a.wav"));
  EXPECT_EQ(readFile(session() / "manifest.json"), sessionManifest);
}

// Autosave: skipped while playing (not even stamped), off at 0 s, stamps a clean
// project without writing, and a failed write keeps the project dirty.
TEST_F(ProjectLifecycle, Autosave) {
  // The fields before stamped are the set-up, the next three are the expected results. In the
  // "dirty" row a paused player does not hold the autosave back: it stamps, writes the manifest
  // and ends clean.
  struct Case {
    const char* name;
    int seconds;
    bool mixerPlaying;
    TALVENState state;
    bool dirty;
    bool writable;
    bool stamped, written, dirtyAfter;
    bool newProject = true;  // false: the last session, neither restored nor replaced
  };
  const Case cases[] = {
      {"mixer playing", 5, true, TALVENState::stopped, true, true, false, false, true},
      {"player playing", 5, false, TALVENState::playing, true, true, false, false, true},
      {"off at 0 s", 0, false, TALVENState::stopped, true, true, false, false, true},
      {"clean", 5, false, TALVENState::stopped, false, true, true, false, false},
      {"dirty", 5, false, TALVENState::paused, true, true, true, true, false},
      {"write fails", 5, false, TALVENState::stopped, true, false, true, false, true},
      {"last session not taken up", 5, false, TALVENState::stopped, true, true, true, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(editSessionFolder()).removeRecursively();
    TALVENPrefs prefs;
    prefs.setAutosaveSeconds(c.seconds);
    // The context gets pointers to this and to prefs, so both are declared before the project and
    // outlive it.
    std::atomic<TALVENState> state{c.state};
    ContextRecorder rec;
    EditProjectContext context = rec.context();
    context.prefs = &prefs;
    context.player.playerState = &state;
    context.mixer.isPlaying.fill([&c] { return c.mixerPlaying; });
    EditProject p(std::move(context));
    // Has to come before addTrack, because it empties the track list.
    if (c.newProject) p.clearSession(false);
    addTrack(p);
    if (!c.dirty) {
      // Writing the project out is what clears the dirty flag that addTrack set.
      ASSERT_TRUE(p.preparedProjectFolder());
    }
    // With the manifest gone, its presence afterwards shows that the autosave wrote it. This must
    // precede the change of permissions, since deleting needs a writable folder.
    fs::remove(session() / "manifest.json");
    const auto before = p.lastAutosave();
    if (!c.writable) fs::permissions(session(), fs::perms::owner_read | fs::perms::owner_exec);
    {
      const PermissionChecks checks;
      // Ten seconds cover the 5 s interval twice, so an autosave that is on has come due.
      rec.clock->advance(10);
    }
    fs::permissions(session(), fs::perms::owner_all);
    EXPECT_EQ(p.lastAutosave() != before, c.stamped);
    EXPECT_EQ(fs::exists(session() / "manifest.json"), c.written);
    EXPECT_EQ(p.dirty(), c.dirtyAfter);
  }
}

// clearSession: the user's folder kept or trashed, the session emptied, the fields reset.
TEST_F(ProjectLifecycle, ClearSession) {
  for (const bool discard : {false, true}) {
    SCOPED_TRACE(discard);
    // Separate names keep the folder left by the first round from affecting the second.
    const fs::path user = scratch / (discard ? "discarded" : "kept");
    ContextRecorder rec;
    EditProject p(rec.context());
    // The project works in the user's folder when it is cleared, so this file checks that the
    // session folder is emptied as well.
    writeText(session() / "tracks" / "old.wav", "x");
    p.resetProject(QString::fromStdString(user.string()));
    EXPECT_TRUE(fs::is_directory(user / "tracks"));
    addTrack(p);
    // The ISRC and the BPM outlive the clearing; the reverb, world and marker values set after
    // them do not.
    p.setIsrc("DE-ABC");
    p.setStageBPM(90);
    p.setReverbPreset("plate");
    p.setWorldShape("box");
    p.setWorldPhysics("realistic");
    p.addMarker("m");
    p.clearSession(discard);
    EXPECT_EQ(fs::exists(user / "tracks" / "a.wav"), !discard);
    EXPECT_FALSE(fs::exists(session() / "tracks" / "old.wav"));
    EXPECT_TRUE(fs::is_directory(session() / "tracks"));
    EXPECT_TRUE(p.isSessionFolder());
    EXPECT_TRUE(p.tracks().empty());
    EXPECT_TRUE(p.markers().empty());
    EXPECT_EQ(p.reverbPreset(), "mediumRoom");
    EXPECT_EQ(p.worldPhysics(), "off");
    EXPECT_EQ(p.worldShape(), "");
    EXPECT_EQ(p.physDistanceDB(), 6.0);
    EXPECT_FALSE(p.physDoppler() || p.physDistance() || p.physDelay() || p.physReverbAuto());
    EXPECT_FALSE(p.dirty());
    EXPECT_EQ(p.isrc(), "DE-ABC");
    EXPECT_EQ(p.stageBPM(), 90);
    // back() on an empty vector is undefined, so the test stops here if no physics call was
    // recorded.
    ASSERT_FALSE(rec.physics.empty());
    EXPECT_FALSE(rec.physics.back().roomOn);
  }
}

// The count the New question shows: files and folders alike, by their paths
// relative to the project folder; those that begin with "." are left out, so
// a hidden file inside a subfolder counts and a hidden folder's content does not.
TEST_F(ProjectLifecycle, FolderFileCountCountsFilesAndFoldersButNoHiddenPaths) {
  ContextRecorder rec;
  EditProject p(rec.context());
  const fs::path user = scratch / "counted";
  p.resetProject(QString::fromStdString(user.string()));  // makes "tracks"
  writeText(user / "manifest.json", "{}");
  writeText(user / "tracks" / "a.wav", "x");
  writeText(user / "tracks" / ".a.wav.part", "x");
  fs::create_directories(user / "stems" / "empty");
  writeText(user / ".DS_Store", "x");
  writeText(user / ".git" / "config", "x");
  // manifest.json, tracks, tracks/a.wav, tracks/.a.wav.part, stems, stems/empty
  EXPECT_EQ(p.projectFolderFileCount(), 6);
  p.resetProject(QString::fromStdString((scratch / "missing").string()));
  // resetProject creates the folder, so it is deleted again to reach the case of a folder that
  // does not exist, which counts as 0.
  fs::remove_all(scratch / "missing");
  EXPECT_EQ(p.projectFolderFileCount(), 0);
}

// The restore's failures print their lines; an empty track list and a manifest
// without a room restore; each restore raises coverStamp by one.
TEST_F(ProjectLifecycle, Restore) {
  ContextRecorder rec;
  EditProject p(rec.context());
  writeText(session() / "manifest.json", R"({"package": {"title": "T"}})");
  // Capturing covers the whole process until the matching call below, so only the restore stands
  // between the two.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(p.restoreSession());
  const std::string lines = testing::internal::GetCapturedStdout();
  EXPECT_EQ(lines,
            "⚠️ restoreSession: spatial.json FEHLT\n"
            "⚠️ restoreSession: keine tracks im spatial.json\n");
  EXPECT_EQ(p.lastError(), talvenLocalized("open_failed"));
  // The manifest holds the title "T", yet the title stays empty: a failed restore does not apply
  // the half that it could read.
  EXPECT_EQ(p.title(), "");

  writeText(session() / "spatial.json", R"({"tracks": []})");
  // Values away from the defaults. With no room in the manifest, shape and physics fall back,
  // while the listener position and the world's width keep what is set here.
  p.setWorldShape("box");
  p.setListenerX(1.5);
  p.setWorldSizeW(7);
  p.setWorldPhysics("music");
  p.setSelectedID("x");
  // Read just before the restore, so neither the failed attempt nor the setters count towards the
  // step of one.
  const qint64 stamp = p.coverStamp();
  ASSERT_TRUE(p.restoreSession());
  EXPECT_EQ(p.title(), "T");
  EXPECT_EQ(p.coverStamp(), stamp + 1);
  EXPECT_EQ(p.worldShape(), "");
  EXPECT_EQ(p.worldPhysics(), "off");
  EXPECT_EQ(p.listenerX(), 1.5);
  EXPECT_EQ(p.worldSizeW(), 7);
  EXPECT_FALSE(p.selectedID());
  EXPECT_FALSE(p.dirty());
  EXPECT_TRUE(p.tracks().empty());
}

// No audio is written, so the label follows from the file names alone. Case does not matter, m4a
// counts as aac, different kinds give "mixed", and an empty list gives "wav".
TEST_F(ProjectLifecycle, AudioCodecLabel) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "wav"}, {{"a.WAV", "b.wav"}, "wav"}, {{"a.m4a"}, "aac"}, {{"a.wav", "b.aac"}, "mixed"}};
  for (const auto& [files, label] : cases) {
    ContextRecorder rec;
    EditProject p(rec.context());
    EditTracks tracks;
    for (const std::string& f : files) {
      EditTrack t;
      t.filename = f;
      tracks.push_back(t);
    }
    p.setTracks(tracks);
    EXPECT_EQ(p.audioCodecLabel(), label);
  }
}

}  // namespace

}  // namespace project_lifecycle_test
