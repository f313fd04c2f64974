// The ZM-1 import window's model: a folder of 19 mono files loaded in name
// order, checked, reordered, turned and sized, then staged into a new
// project's tracks folder and imported as 19 objects in list order.
#include "array_fixture.h"

#include "arrays/zylia.h"
#include "arrays/zylia_import_model.h"
#include "arrays/zylia_import_view.h"
#include "support/screens.h"
#include "core/slots.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "support/scripted_dialogs.h"
#include "support/strings_bundle.h"

#include <QFileInfo>

#include <filesystem>

namespace zylia_import_model_test {

namespace {

using arraytest::q;

// A recording of `count` files cap_1 … cap_n (the channels given for some).
QString recording(const std::string& name, int count, std::map<int, int> channels = {}) {
  const std::string folder = testenv::scratchFolder("zyl_" + name);
  std::filesystem::remove_all(folder);
  for (int i = 1; i <= count; ++i)
    arraytest::monoWav(folder + "/cap_" + std::to_string(i) + ".wav", 0.05, 0.3f,
                       channels.count(i) ? channels[i] : 1);
  return q(folder);
}

QString nameOf(const QString& path) { return QFileInfo(path).fileName(); }

struct Fixture {
  Fixture() { setTalvenDialogs(std::make_unique<ScriptedDialogs>(script)); }
  ~Fixture() {
    setTalvenDialogs(nullptr);
    onProjectChanged.clear();
  }
  testenv::BundleLanguage english{QStringLiteral("en")};
  ScriptedDialogs::Script script;
  EditProject edit{makeDetachedEditContext()};
  ZyliaImportModel model{edit};
};

}  // namespace

TEST(ZyliaImport, LoadingCountsTheFilesAndProbesTheirChannels) {
  Fixture f;
  EXPECT_FALSE(f.model.canImport());
  EXPECT_TRUE(f.model.status().isEmpty());
  for (const int count : {19, 18, 20}) {
    SCOPED_TRACE(count);
    f.model.setFolder(recording("count" + std::to_string(count), count, {{3, 2}}));
    EXPECT_EQ(f.model.files().size(), count);
    EXPECT_EQ(nameOf(f.model.files()[1]), "cap_2.wav");  // name order: cap_2 before cap_10
    EXPECT_EQ(f.model.selection(), f.model.files().front());
    EXPECT_EQ(f.model.canImport(), count == 19);
    EXPECT_EQ(f.model.status(), count == 19 ? QStringLiteral("19 files: ready to import.")
                                             : QStringLiteral("%1 files: the ZM-1 needs exactly 19.").arg(count));
    EXPECT_EQ(f.model.channelCount(f.model.files()[2]), 2);  // the stereo file warns, it does not block
    EXPECT_EQ(f.model.channelCount(f.model.files()[0]), 1);
  }
}

TEST(ZyliaImport, OrderAnglesSizeAndReset) {
  Fixture f;
  f.model.setFolder(recording("order", 19));
  const QStringList names = f.model.files();
  f.model.select(names[2]);
  f.model.moveSelection(-1);  // row 3 up: now capsule 2, 0° / 48°
  EXPECT_EQ(f.model.files()[1], names[2]);
  EXPECT_EQ(f.model.files()[2], names[1]);
  f.model.select(names[0]);
  f.model.moveSelection(-1);  // row 1 up: nothing
  f.model.select(names[18]);
  f.model.moveSelection(+1);  // row 19 down: nothing
  f.model.select(std::nullopt);
  f.model.moveSelection(+1);
  EXPECT_EQ(f.model.files()[0], names[0]);
  EXPECT_EQ(f.model.files()[18], names[18]);
  // The list's drag: rows 1 and 2 (names 0 and 2 by now) before row 5, in their order.
  f.model.moveFiles({0, 1}, 4);
  EXPECT_EQ(f.model.files().mid(0, 5), (QStringList{names[1], names[3], names[0], names[2], names[4]}));

  for (const auto& [released, snapped] : {std::pair{88.4, 90.0}, {47.66, 47.7}, {-2.5, 0.0}}) {
    f.model.setYaw(released);
    f.model.snapYaw();
    EXPECT_EQ(f.model.yaw(), snapped);
  }
  f.model.setSizePct(50);
  EXPECT_EQ(f.model.radius(), 2.5);  // no world: 5 m
  EXPECT_FALSE(f.model.hasWorld());
  f.edit.setWorldShape("sphere");
  f.edit.setWorldRadiusM(12);
  EXPECT_EQ(f.model.radius(), 6);
  EXPECT_TRUE(f.model.hasWorld());

  f.model.setYaw(30);
  f.model.loadFolder();  // "reset order": name order, first selected, the turn and size stay
  EXPECT_EQ(f.model.files(), names);
  EXPECT_EQ(f.model.selection(), names[0]);
  EXPECT_EQ(f.model.yaw(), 30);
  EXPECT_EQ(f.model.sizePct(), 50);
}

TEST(ZyliaImport, ImportsNineteenStagedTracksInListOrder) {
  Fixture f;
  f.model.setFolder(recording("import", 19));
  const QStringList names = f.model.files();
  f.model.select(names[2]);
  f.model.moveSelection(-1);
  f.model.setYaw(90);

  // The project-folder question cancelled: nothing changes.
  f.script.alertAnswers = {1};
  f.model.runImport();
  EXPECT_FALSE(f.model.busy());
  EXPECT_TRUE(f.edit.tracks().empty());

  const QString project = q(testenv::scratchFolder("zyl_project"));
  f.script.alertAnswers = {0};
  f.script.folderAnswers = {project};
  int changed = 0, finished = 0;
  onProjectChanged.fill([&] { ++changed; });
  QObject::connect(&f.model, &ZyliaImportModel::finished, [&] { ++finished; });
  f.model.runImport();
  EXPECT_TRUE(f.model.busy());
  EXPECT_FALSE(f.model.canImport());
  ASSERT_TRUE(testenv::processEventsUntil([&] { return finished > 0; }));
  EXPECT_EQ(changed, 1);
  EXPECT_FALSE(f.model.busy());
  ASSERT_EQ(f.edit.tracks().size(), 19u);
  for (size_t i = 0; i < 19; ++i) {
    SCOPED_TRACE(i);
    const QString file = nameOf(f.model.files()[qsizetype(i)]);
    EXPECT_EQ(q(f.edit.tracks()[i].filename), file);
    EXPECT_TRUE(QFileInfo(project + "/tracks/" + file).isFile());
  }
  EXPECT_EQ(f.edit.tracks()[1].name, "ZM-1 #2  0° / 48°");
  EXPECT_EQ(q(f.edit.tracks()[1].filename), nameOf(names[2]));
}

TEST(ZyliaImport, AShortfallInStagingImportsNothingAndSaysSo) {
  Fixture f;
  const QString folder = recording("shortfall", 19);
  f.model.setFolder(folder);
  std::filesystem::remove((folder + "/cap_7.wav").toStdString());  // gone since loading
  f.script.alertAnswers = {0};
  f.script.folderAnswers = {q(testenv::scratchFolder("zyl_project_short"))};
  int finished = 0;
  QObject::connect(&f.model, &ZyliaImportModel::finished, [&] { ++finished; });
  f.model.runImport();
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !f.model.busy(); }));
  EXPECT_EQ(f.model.status(), "Not every file could be put into the project's tracks folder; nothing was imported.");
  EXPECT_EQ(finished, 0);
  EXPECT_TRUE(f.edit.tracks().empty());
}

// zylia-import.png (a loaded recording with a stereo file, turned, in a
// project without a world) and its -de twin.
TEST(ZyliaImportScreens, Loaded) {
  for (const auto& [language, suffix] : {std::pair{"en", ""}, std::pair{"de", "-de"}}) {
    testenv::BundleLanguage bundle(QString::fromLatin1(language));
    EditProject edit{makeDetachedEditContext()};
    ZyliaImportView view(std::make_unique<ZyliaImportModel>(edit));
    view.resize(900, 600);
    view.show();
    view.model().setFolder(recording(std::string("screens") + language, 19, {{4, 2}}));
    view.model().select(view.model().files()[2]);
    view.model().setYaw(20);
    view.model().setPitch(-15);
    testenv::saveScreen(view, QStringLiteral("zylia-import") + QString::fromLatin1(suffix));
  }
}

}  // namespace zylia_import_model_test
