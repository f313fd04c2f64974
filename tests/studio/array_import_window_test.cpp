// The array import window as the program registers it: opened from the import
// hub's card over the application's project, a tetrahedral recording made by
// sox picked, measured and imported as four objects at the capsule positions
// on the world's sphere, the program told once, the window closed.
#include "app/window_registry.h"
#include "arrays/array_import_model.h"
#include "arrays/array_import_view.h"
#include "core/slots.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "studio/wiring.h"
#include "support/scripted_dialogs.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "import_hub_card.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <filesystem>

namespace array_import_window_test {

// Drives the whole import through the widgets, with scripted answers in place of the folder and
// alert dialogs. The order matters: each answer is queued before the click that asks for it, and
// the measurement has to end before the import starts.
TEST(ArrayImportWiring, OpensFromTheHubAndImportsATetrahedralRecording) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  QDir(TALVENMicArray::libraryFolder()).removeRecursively();  // the built-in arrays only
  testenv::BundleLanguage english(QStringLiteral("en"));
  ScriptedDialogs::Script script;
  // The answers are pushed into the script after this call and still have to reach the dialogs, so
  // the script must outlive them.
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  int changes = 0;
  onProjectChanged.fill([&] { ++changes; });
  EditProject edit(makeDetachedEditContext());
  edit.setWorldShape("sphere");
  // The size slider works against this radius: its value of 5000 below gives half of 8 m, the 4.0
  // m on the label.
  edit.setWorldRadiusM(8);
  TALVENWindowRegistry windows{{[&edit] { return &edit; }, {}}};
  registerImportHubWindow(windows);
  registerArrayWindows(windows);

  ASSERT_NO_FATAL_FAILURE(clickImportHubCard(windows, "imp_array"));
  QPointer<TALVENSceneWindow> window = windows.window(QStringLiteral("arrayImport"));
  ASSERT_TRUE(window);
  auto* view = qobject_cast<ArrayImportView*>(window->content());
  ASSERT_NE(view, nullptr);
  EXPECT_GE(view->minimumWidth(), 880);
  EXPECT_GE(view->minimumHeight(), 580);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

  const std::string take = testenv::scratchFolder("array-window/take");
  // Recordings left from an earlier run would change the count of four files that the status line
  // is checked for.
  std::filesystem::remove_all(take);
  std::filesystem::create_directories(take);
  // Writes tetra_1.wav to tetra_4.wav with sines of 300, 600, 900 and 1200 Hz; the number in the
  // name is the capsule order that the track checks rely on.
  for (int i = 1; i <= 4; ++i) {
    const std::string path = take + "/tetra_" + std::to_string(i) + ".wav";
    ASSERT_EQ(testenv::run("sox -n -r 48000 -c 1 -b 24 '" + path + "' synth 0.2 sine " + std::to_string(300 * i) +
                           " vol 0.3"),
              0);
  }
  script.folderAnswers.push_back(QString::fromStdString(take));
  QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("pick")), Qt::LeftButton);
  EXPECT_EQ(view->findChild<QComboBox*>(QStringLiteral("arrayPicker"))->currentText(), "Tetrahedral A-format");
  EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("status"))->text(), "4 files: ready to import.");
  // The pick starts a measurement that ends only while events are processed.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !view->model().analyzing(); }));
  view->findChild<QSlider*>(QStringLiteral("size"))->setValue(50 * 100);
  EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("radius"))->text(), "Sphere radius 4.0 m");

  const std::string project = testenv::scratchFolder("array-window/project");
  std::filesystem::remove_all(project);
  std::filesystem::create_directories(project);
  script.alertAnswers.push_back(0);
  script.folderAnswers.push_back(QString::fromStdString(project));
  QPushButton* import = view->findChild<QPushButton*>(QStringLiteral("import"));
  EXPECT_EQ(import->text(), "Import 4 Channels");
  QTest::mouseClick(import, Qt::LeftButton);
  // The pointer turns null once the window is destroyed, and the view and its button go with it,
  // so the checks from here on use only the project and the files.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !window; }));  // closed when done
  // One notice for the whole import, not one for each of the four tracks.
  EXPECT_EQ(changes, 1);
  ASSERT_EQ(edit.tracks().size(), 4u);
  // The last argument is the 4 m radius set with the slider, so the expected positions lie on that
  // sphere and not on the 8 m world.
  const std::vector<TALVENPosition> at =
      TALVENMicArray::capsulePositions(TALVENMicArray::builtIns()[1], 0, 0, 0, 4);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const auto& track = edit.tracks()[i];
    EXPECT_EQ(track.filename, "tetra_" + std::to_string(i + 1) + ".wav");
    EXPECT_TRUE(QFileInfo(QString::fromStdString(project + "/tracks/" + track.filename)).isFile());
    EXPECT_NEAR(track.x, at[i].x, 1e-5);
    EXPECT_NEAR(track.y, at[i].y, 1e-5);
    EXPECT_NEAR(track.z, at[i].z, 1e-5);
  }
  // A tetrahedral capsule pointing equally along three axes has an elevation of atan(1/√2), about
  // 35.26°, shown as 35°.
  EXPECT_EQ(edit.tracks()[0].name, "Tetrahedral A-format #1  45° / 35°");
  // Both hooks outlive the test, while the script and the counter they use are locals, so they are
  // released here.
  setTalvenDialogs(nullptr);
  onProjectChanged.clear();
}

}  // namespace array_import_window_test
