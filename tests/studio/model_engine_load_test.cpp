// The program's studio model loading packages through the real engine: a
// package packed by Info-ZIP loads and is published, and a failed load ends
// with the plain form of the error the engine reports.
#include "app/headless_scene.h"
#include "app/studio_model.h"
#include "core/localized_text.h"
#include "core/log_output.h"
#include "engine/engine_fixture.h"
#include "mixer/transport_values.h"
#include "studio/wiring.h"

#include <QUrl>

namespace model_engine_load_test {

namespace {

using namespace enginetest;

class ModelEngineLoadTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Wired after the engine's slots are cleared, as the root wires the program's model.
    model = std::make_unique<StudioModel>(studioModelServices(hub));
    wireStudioModel(*model, &hub);
  }
  void TearDown() override {
    model.reset();
    EngineTest::TearDown();
  }

  // Object, stage, bed and object tracks of 0.25 s each.
  static fs::path showPackage(const std::string& name) {
    const fs::path folder = packageFolder(name);
    json tracks = json::array();
    for (const auto& [id, type] : {std::pair{"o1", "spatial_object"}, {"st", "stage"}, {"bd", "bed"},
                                   {"o2", "spatial_object"}}) {
      writeWav(folder / "tracks" / (std::string(id) + ".wav"), {{440, 0.1f}}, 12000);
      tracks.push_back(track(id, type, "tracks/" + std::string(id) + ".wav"));
    }
    writeJsonFiles(folder, manifestJson("Show", 0.25, 4), spatialJson(tracks));
    return folder;
  }

  HeadlessSpaceMonitor hub;
  std::unique_ptr<StudioModel> model;
};

TEST_F(ModelEngineLoadTest, AZippedPackageLoadsAndIsPublished) {
  const fs::path archive = zipFolder(showPackage("show"));
  log.takeStdout();
  model->loadPackage(QUrl::fromLocalFile(QString::fromStdString(archive.string())));
  const std::string out = log.takeStdout();

  EXPECT_TRUE(model->isPrepared());
  EXPECT_TRUE(model->lastError().isNull());
  EXPECT_EQ(model->fileName(), QStringLiteral("show.tlv"));
  EXPECT_DOUBLE_EQ(model->duration(), 0.25);
  std::vector<std::pair<std::string, int64_t>> rows;
  for (const StudioTrack& row : model->tracks()) rows.emplace_back(row.id, row.number);
  EXPECT_EQ(rows, (std::vector<std::pair<std::string, int64_t>>{{"o1", 1}, {"st", 0}, {"bd", 2}, {"o2", 3}}));
  EXPECT_EQ(hub.scene.order, (std::vector<std::pair<std::string, int64_t>>{{"o1", 1}, {"o2", 3}}));
  // The engine's dump opens with a bar of 39 "═" above its title line.
  std::string bar;
  for (int i = 0; i < 39; ++i) bar += "═";
  EXPECT_NE(out.find("[TALVEN] " + bar + "\nTALVEN DEBUG DUMP - "), std::string::npos) << out;

  // The studio's terminal is quiet unless started with --verbose: a load
  // prints nothing there, and the user's log keeps no report either.
  talvenSetLogQuiet(true);
  log.takeStdout();
  model->loadPackage(QUrl::fromLocalFile(QString::fromStdString(archive.string())));
  const std::string quiet = log.takeStdout();
  talvenSetLogQuiet(false);
  EXPECT_TRUE(model->isPrepared());
  EXPECT_EQ(quiet, "");
  for (const std::string& line : log.lines()) EXPECT_EQ(line.find("DEBUG DUMP"), std::string::npos) << line;
}

TEST_F(ModelEngineLoadTest, AFailedLoadEndsWithTheEnginesErrorInItsPlainForm) {
  struct Case {
    const char* name;
    std::function<fs::path()> make;  // what is loaded
    bool folder;
    QString immediate, final;
  };
  const QString openFailed = talvenLocalized("open_failed"), prepareFailed = talvenLocalized("prepare_failed");
  const std::vector<Case> cases = {
      {"missing package", [] { return fs::path("/nowhere/gone.tlv"); }, false, openFailed,
       R"(fileNotFound("/nowhere/gone.tlv"))"},
      {"no spatial.json",
       [] {
         const fs::path folder = showPackage("nospatial");
         fs::remove(folder / "spatial.json");
         return zipFolder(folder);
       },
       false, openFailed, R"(invalidFormat("spatial.json not found"))"},
      {"a track file missing",
       [] {
         const fs::path folder = showPackage("notrack");
         fs::remove(folder / "tracks" / "o2.wav");
         return zipFolder(folder);
       },
       false, prepareFailed, R"(audioLoadFailed("Track file not found: tracks/o2.wav"))"},
      {"missing folder", [] { return fs::path("/nowhere/gone"); }, true, openFailed, openFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(c.make().string()));
    c.folder ? model->loadDirectory(url) : model->loadPackage(url);
    EXPECT_EQ(model->lastError(), c.immediate);
    EXPECT_FALSE(model->isPrepared());
    EXPECT_TRUE(model->tracks().isEmpty());
    // The engine's report arrives after the load has returned.
    testenv::processEventsUntil([&] { return model->lastError() != c.immediate; }, c.folder ? 200 : 10000);
    EXPECT_EQ(model->lastError(), c.final);
    model->setLastError({});
  }
}

}  // namespace

}  // namespace model_engine_load_test
