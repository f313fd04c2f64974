// The stem import model with scripted panels and the program's analyzer over
// real files: what a pick lists and in which order, the rules of the row edits,
// learning an alias, the counts, the information and player windows, and the
// apply into a real project (the copy, the skips, the stage and object tracks,
// a FLAC stem through its WAV copy judged by ffprobe, the quit question before
// a new project, the reference answer).
#include "stems/stem_import_model.h"

#include "core/slots.h"
#include "stems/dictionary_store.h"
#include "stems/stem_classification.h"
#include "stems/stem_import_rules.h"
#include "stems/stem_info.h"
#include "stem_import_fixture.h"
#include "support/file_text.h"

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>

namespace stem_import_model_test {

using namespace stemfixture;

namespace {

struct Fixture {
  Dialogs dialogs;
  EditProject edit{makeDetachedEditContext()};
  Events events;
  TableMeasurement measurement;
  StemImportModel model{edit, programStems(), events.services()};
  // Released before the model waits for its analyzer's measurements.
  struct Release {
    TableMeasurement& m;
    ~Release() { m.release(); }
  } release{measurement};

  Fixture() { model.analyzer().setMeasurement(measurement.function()); }

  void pick(const std::vector<std::string>& items) {
    QStringList list;
    for (const std::string& item : items) list << QString::fromStdString(item);
    dialogs.script.itemAnswers.push_back(list);
    model.pickStems();
  }
  bool analysed() {
    return testenv::processEventsUntil([this] {
      return !model.analyzer().running() &&
             std::ranges::all_of(model.rows(), [](const TLVStemClass& r) { return r.features.has_value(); });
    });
  }
  int row(const std::string& name) const {
    const auto& rows = model.rows();
    const auto found = std::ranges::find(rows, name, &TLVStemClass::name);
    return found == rows.end() ? -1 : static_cast<int>(found - rows.begin());
  }
  const TLVStemClass& at(const std::string& name) const {
    return model.rows()[static_cast<size_t>(std::max(row(name), 0))];
  }
};

std::vector<std::pair<std::string, std::string>> namesAndFiles(const StemImportModel& model) {
  std::vector<std::pair<std::string, std::string>> list;
  for (const TLVStemClass& row : model.rows()) list.emplace_back(row.name, row.url.value_or("-"));
  return list;
}

}  // namespace

TEST(StemImportModel, PickListsTheStemFilesOfFoldersAndFilesByName) {
  Fixture f;
  const std::string a = folder("pick/a"), b = folder("pick/b"), c = folder("pick/c"), d = folder("pick/d");
  for (const std::string& file : {a + "/kick.wav", b + "/kick.wav", c + "/Vox.WAV", c + "/notes.txt",
                                  c + "/beat.mp3", c + "/._Vox.wav", c + "/sub/Inner.wav", d + "/bass.wav",
                                  d + "/Kick.wav", d + "/2 Lead.wav", d + "/10 Pad.wav", d + "/readme"})
    writeText(file, "x");
  std::filesystem::create_directories(c + "/folder.wav");

  struct Case {
    const char* what;
    std::vector<std::string> items;
    std::vector<std::pair<std::string, std::string>> rows;
  };
  const Case cases[] = {
      {"two folders with one name: the first selected first",
       {a, b},
       {{"kick.wav", a + "/kick.wav"}, {"kick.wav", b + "/kick.wav"}}},
      {"the other way round", {b, a}, {{"kick.wav", b + "/kick.wav"}, {"kick.wav", a + "/kick.wav"}}},
      {"hidden files, upper-case extensions, no other types, no subfolders",
       {c},
       {{"._Vox.wav", c + "/._Vox.wav"}, {"Vox.WAV", c + "/Vox.WAV"}}},
      {"files by code point: digits, upper case, lower case",
       {d + "/bass.wav", d + "/Kick.wav", d + "/2 Lead.wav", d + "/readme", d + "/10 Pad.wav"},
       {{"10 Pad.wav", d + "/10 Pad.wav"},
        {"2 Lead.wav", d + "/2 Lead.wav"},
        {"Kick.wav", d + "/Kick.wav"},
        {"bass.wav", d + "/bass.wav"}}},
      {"a folder that cannot be listed gives nothing", {a + "/missing", c + "/Vox.WAV"}, {{"Vox.WAV", c + "/Vox.WAV"}}},
      {"nothing to import empties the rows", {c + "/notes.txt"}, {}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    f.pick({a});  // rows to replace
    f.pick(test.items);
    EXPECT_EQ(namesAndFiles(f.model), test.rows);
  }

  // A dismissed panel keeps the rows.
  f.pick({a, b});
  f.dialogs.script.itemAnswers.push_back({});
  f.model.pickStems();
  EXPECT_EQ(f.model.rows().size(), 2u);
  EXPECT_EQ(f.dialogs.script.itemPanelsShown.back().title, "Import Stems…");
}

TEST(StemImportModel, RowEditsFollowTheirRules) {
  Fixture f;
  const std::string dir = folder("edits");
  for (const char* name : {"Song_Bass.wav", "Song_Kick.wav", "Song_Take 3.wav", "Song_Zzq.wav"})
    writeStem(dir + "/" + name);
  f.pick({dir});
  ASSERT_EQ(f.model.rows().size(), 4u);
  ASSERT_TRUE(f.analysed());
  const int bass = f.row("Song_Bass.wav"), kick = f.row("Song_Kick.wav"), take = f.row("Song_Take 3.wav"),
            zzq = f.row("Song_Zzq.wav");
  EXPECT_EQ(f.at("Song_Bass.wav").role, "bass");
  EXPECT_EQ(f.at("Song_Zzq.wav").role, "");

  // Role changes take the instrument's zone; "other" (no instrument) and none keep it.
  struct RoleCase {
    const char* role;
    const char* zone;
  };
  f.model.setZone(zzq, "rear");
  for (const RoleCase& c : {RoleCase{"other", "rear"}, RoleCase{"", "rear"}, RoleCase{"bass", "floor-low"},
                            RoleCase{"pluck", "front-wide"}, RoleCase{"other", "front-wide"}}) {
    SCOPED_TRACE(c.role);
    f.model.setRole(zzq, c.role);
    EXPECT_EQ(f.at("Song_Zzq.wav").role, c.role);
    EXPECT_EQ(f.at("Song_Zzq.wav").zone, c.zone);
  }

  // Type and motion.
  struct MotionStep {
    const char* action;
    const char* placement;
    std::optional<std::string> motion;
  };
  const MotionStep steps[] = {
      {"motion on", "object", "circle"}, {"stage", "stage", std::nullopt}, {"motion on", "object", "circle"},
      {"motion off", "object", std::nullopt}, {"motion on", "object", "circle"}, {"object", "object", "circle"},
  };
  for (const MotionStep& step : steps) {
    SCOPED_TRACE(step.action);
    const std::string action = step.action;
    if (action == "motion on" || action == "motion off")
      f.model.setMotionEnabled(kick, action == "motion on");
    else
      f.model.setPlacement(kick, action);
    EXPECT_EQ(f.at("Song_Kick.wav").placement, step.placement);
    EXPECT_EQ(f.at("Song_Kick.wav").motion, step.motion);
  }

  // Counts: every row not excluded; bytes: only those with a role and a file.
  f.model.setRole(take, "");
  f.model.setExcluded(bass, true);
  EXPECT_EQ(f.model.includedCount(), 3);
  const auto size = [&](const std::string& name) {
    return static_cast<int64_t>(std::filesystem::file_size(dir + "/" + name));
  };
  EXPECT_EQ(f.model.assignedBytes(), size("Song_Kick.wav") + size("Song_Zzq.wav"));

  // The information window gets a copy; later edits do not reach it.
  f.model.showStemInfo(kick);
  ASSERT_TRUE(TALVENStemInfo::shared().stem());
  EXPECT_EQ(*TALVENStemInfo::shared().stem(), f.at("Song_Kick.wav"));
  f.model.setZone(kick, "orbit");
  EXPECT_EQ(TALVENStemInfo::shared().stem()->zone, "floor-low");
  // Play opens the player's window before the file is loaded.
  f.model.playStem(kick);
  EXPECT_EQ(f.events.list, (std::vector<std::string>{"open stemInfo", "open stemPlayer", "load " + dir + "/Song_Kick.wav"}));

  // Reloading keeps files and features by position; every edit goes.
  const std::vector<TLVStemClass> edited = f.model.rows();
  f.model.reloadDictionary();
  std::vector<std::string> names;
  for (const TLVStemClass& r : edited) names.push_back(r.name);
  std::vector<TLVStemClass> expected = classifyFolder(names, TALVENDictionaryStore::shared().dict());
  for (size_t i = 0; i < expected.size(); ++i) {
    expected[i].url = edited[i].url;
    expected[i].features = edited[i].features;
    ASSERT_TRUE(expected[i].features);
  }
  EXPECT_EQ(f.model.rows(), expected);
  EXPECT_FALSE(f.at("Song_Bass.wav").excluded);
  EXPECT_FALSE(f.at("Song_Kick.wav").motion);

  // Learning a descriptor without meaningful words writes nothing, yet the row turns sure.
  const QString dictionary = TALVENDictionaryStore::fileURL();
  const bool existed = QFileInfo::exists(dictionary);
  const std::string before = existed ? readFile(dictionary.toStdString()) : std::string();
  f.model.setRole(take, "keys");
  f.model.learnAlias(take);
  EXPECT_EQ(QFileInfo::exists(dictionary), existed);
  EXPECT_EQ(existed ? readFile(dictionary.toStdString()) : std::string(), before);
  EXPECT_EQ(f.at("Song_Take 3.wav").confidence, 1.0f);
  EXPECT_EQ(f.at("Song_Take 3.wav").reason, "Name contains “”");
  EXPECT_EQ(confidenceColor(f.at("Song_Take 3.wav")), StemDotColour::green);

  // A real word is taught to the role's instrument and file; the next classification knows it.
  f.model.setRole(zzq, "pluck");
  f.model.learnAlias(zzq);
  EXPECT_EQ(f.at("Song_Zzq.wav").reason, "Name contains “zzq”");
  EXPECT_EQ(testenv::commandOutput("jq -r '.instruments[] | select(.role == \"pluck\") | .aliases | index(\"zzq\") != null' '" +
                                   dictionary.toStdString() + "'"),
            "true\n");
  f.model.reclassify();
  EXPECT_EQ(f.at("Song_Zzq.wav").role, "pluck");
  EXPECT_EQ(f.at("Song_Take 3.wav").confidence, 0.0f) << "learned confidence goes with a reclassification";
}

TEST(StemImportModel, ApplyCopiesTheRowsIntoTheProject) {
  Fixture f;
  const std::string dir = folder("apply");
  for (const char* name : {"Song_Bass.wav", "Song_Lead.wav", "Song_Perc.wav", "Song_Riser.wav"}) writeStem(dir + "/" + name);
  writeStem(dir + "/Song_Kick.wav", 48000, 1);
  writeStem(dir + "/Song_Vox.wav", 44100);
  const std::string source = writeStem(folder("apply-source") + "/Song_Pad.wav");
  ASSERT_EQ(testenv::run("sox '" + source + "' -b 24 '" + dir + "/Song_Pad.flac'"), 0);
  f.pick({dir});
  ASSERT_EQ(f.model.rows().size(), 7u);
  ASSERT_TRUE(f.analysed());
  f.model.setPlacement(f.row("Song_Kick.wav"), "stage");
  f.model.setMotionEnabled(f.row("Song_Lead.wav"), true);
  f.model.setExcluded(f.row("Song_Perc.wav"), true);
  EXPECT_EQ(f.at("Song_Riser.wav").motion, "conical");

  f.model.requestApply(QStringLiteral("current"));
  EXPECT_TRUE(f.model.showApplyDialog());
  EXPECT_EQ(f.model.applyDialogTitle(), "Add stems to the current project?");
  EXPECT_EQ(f.model.applyDialogMessage(),
            QStringLiteral("6 stems (%1) become tracks of the current project.").arg(stemGigabytesText(f.model.assignedBytes())));
  f.model.answerApplyDialog(0);
  EXPECT_FALSE(f.model.showApplyDialog());
  EXPECT_EQ(f.model.applyResult(), "5 stems became tracks, 1 skipped (not 48 kHz or not readable).");
  // The 44.1 kHz stem was skipped before the project saw it.
  EXPECT_FALSE(f.edit.lastError());

  struct Track {
    const char* name;
    const char* type;
    int64_t number;
    std::optional<std::string> pattern;  // switched on
    const char* row;                     // whose width is the spread; none: the project's
  };
  const Track expected[] = {
      {"Bass", "spatial_object", 1, std::nullopt, "Song_Bass.wav"},
      {"Kick", "stage", 0, std::nullopt, nullptr},
      {"Lead", "spatial_object", 2, "circle", "Song_Lead.wav"},
      {"Pad", "spatial_object", 3, std::nullopt, "Song_Pad.flac"},
      {"Riser", "spatial_object", 4, "conical", "Song_Riser.wav"},
  };
  const EditTracks& tracks = f.edit.tracks();
  ASSERT_EQ(tracks.size(), std::size(expected));
  for (size_t i = 0; i < tracks.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(tracks[i].name, expected[i].name);
    EXPECT_EQ(tracks[i].type, expected[i].type);
    EXPECT_EQ(tracks[i].number, expected[i].number);
    EXPECT_EQ(tracks[i].patternOn, expected[i].pattern.has_value());
    if (expected[i].pattern) {
      EXPECT_EQ(tracks[i].patternID, *expected[i].pattern);
    }
    if (expected[i].row) {
      const float width = f.at(expected[i].row).features->width;
      EXPECT_GT(width, 0.0f);
      EXPECT_FLOAT_EQ(tracks[i].spread, std::clamp(width, 0.0f, 1.0f));
    }
  }
  // The FLAC stem arrived as a 24-bit WAV copy at its own rate.
  EXPECT_EQ(tracks[3].filename, "Song_Pad.wav");
  EXPECT_EQ(testenv::commandOutput("ffprobe -v error -show_entries stream=codec_name,sample_rate -of csv=p=0 '" +
                                   f.edit.projectDir().toStdString() + "/tracks/Song_Pad.wav'"),
            "pcm_s24le,48000\n");
  f.model.dismissApplyResult();
  EXPECT_FALSE(f.model.applyResult());

  // A new project over unsaved work asks the quit question first; its cancel changes nothing.
  ASSERT_TRUE(f.edit.dirty());
  int asked = 0;
  bool allow = false;
  onQuitGuard.fill([&] {
    ++asked;
    return allow;
  });
  const QString trackFolder = f.edit.projectDir() + QStringLiteral("/tracks");
  const QStringList files = QDir(trackFolder).entryList(QDir::Files);
  f.model.requestApply(QStringLiteral("new"));
  EXPECT_EQ(f.model.applyDialogTitle(), "Create a new project from the stems?");
  f.model.answerApplyDialog(0);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(f.edit.tracks().size(), 5u);
  EXPECT_EQ(QDir(trackFolder).entryList(QDir::Files), files);
  EXPECT_FALSE(f.model.applyResult());

  // The reference answer reports and changes nothing, not even for a new project.
  f.model.requestApply(QStringLiteral("new"));
  f.model.answerApplyDialog(1);
  EXPECT_EQ(f.model.applyResult(),
            "Referencing stems without copying them is not available yet. Nothing was changed.");
  EXPECT_EQ(f.edit.tracks().size(), 5u);
  EXPECT_EQ(asked, 1);

  // Allowed: the project starts empty and takes the stems once.
  allow = true;
  f.model.requestApply(QStringLiteral("new"));
  f.model.answerApplyDialog(0);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(f.edit.tracks().size(), 5u);
  EXPECT_EQ(QDir(trackFolder).entryList(QDir::Files).size(), 5);
  EXPECT_EQ(f.model.rows().size(), 7u) << "the rows stay";
  EXPECT_EQ(f.model.applyTarget(), "new");
  // Cancel closes the question only.
  f.model.requestApply(QStringLiteral("current"));
  f.model.answerApplyDialog(2);
  EXPECT_FALSE(f.model.showApplyDialog());
  EXPECT_EQ(f.edit.tracks().size(), 5u);
  onQuitGuard.clear();
}

TEST(StemImportModel, UnmeasuredRowsReachTheProjectsOwnChecks) {
  Fixture f;
  const std::string dir = folder("unmeasured");
  writeStem(dir + "/Song_Bass.wav");
  writeStem(dir + "/Song_Vox.wav", 44100);
  writeText(dir + "/Song_Zap.flac", "not audio");
  f.measurement.hold();
  f.pick({dir});
  ASSERT_EQ(f.model.rows().size(), 3u);
  f.model.requestApply(QStringLiteral("current"));
  f.model.answerApplyDialog(0);
  // A stereo object without features gets no spread (not the 0.7 of its type);
  // the 44.1 kHz file is refused by the project, the broken FLAC has no copy.
  ASSERT_EQ(f.edit.tracks().size(), 1u);
  EXPECT_EQ(f.edit.tracks()[0].name, "Bass");
  EXPECT_EQ(f.edit.tracks()[0].spread, 0.0f);
  EXPECT_TRUE(f.edit.lastError());
  EXPECT_EQ(f.model.applyResult(), "1 stems became tracks, 2 skipped (not 48 kHz or not readable).");
}

}  // namespace stem_import_model_test
