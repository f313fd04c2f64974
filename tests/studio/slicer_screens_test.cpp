// The slicer in the Tools tab, pictured for scripts/screens.sh in English and
// German: tools-slicer-empty.png (the pane as chosen) and tools-slicer.png
// (two recordings written into a folder beside one that cannot be read, the
// written notice on).
#include "support/float_wav.h"
#include "support/scripted_dialogs.h"
#include "support/screens.h"
#include "support/test_env.h"
#include "tools/delivery/slicer_model.h"
#include "tools/delivery/slicer_view.h"
#include "tools/filetools/tools_pane_button.h"
#include "tools_tab_shots.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QListWidget>
#include <QTest>

#include <filesystem>

namespace slicer_screens_test {

namespace {

// Tones (start and length in seconds) in a mono recording of `seconds`.
std::string tones(const std::string& path, int seconds, std::initializer_list<std::pair<double, double>> spans) {
  std::vector<float> samples(size_t(seconds) * 48000, 0.0f);
  for (const auto& [start, length] : spans)
    for (size_t k = 0; k < size_t(length * 48000); ++k) samples[size_t(start * 48000) + k] = 0.5f;
  testenv::writeFloatWav(path, {samples});
  return path;
}

}  // namespace

TEST(SlicerScreens, Pictures) {
  TALVENPrefs::shared().setTermsAccepted(QStringLiteral("1.0"));
  wireToolsTab();
  ScriptedDialogs::Script script;
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  const std::string folder = testenv::scratchFolder("slicer_shots");
  std::filesystem::remove_all(folder);
  const std::vector<std::string> files = {tones(folder + "/Interview take 1.wav", 40, {{1, 1.5}, {3.5, 4}, {9, 0.5}, {20, 8}, {31, 2.25}}),
                                          tones(folder + "/Room tone.wav", 12, {{2, 3}, {7, 1}}), folder + "/Broken.wav"};
  QFile broken(QString::fromStdString(files[2]));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not audio");
  broken.close();
  shootToolsTabInBothLanguages([&](StudioContentView& view, ToolsTabView& tab, const QString& suffix) {
    QTest::mouseClick(tab.button(QStringLiteral("slicer")), Qt::LeftButton);
    auto* pane = qobject_cast<SlicerView*>(tab.paneView());
    ASSERT_TRUE(pane);
    testenv::saveScreen(view, QStringLiteral("tools-slicer-empty") + suffix);

    SlicerModel& model = pane->model();
    model.addFiles(files);
    ASSERT_TRUE(testenv::processEventsUntil([&] { return model.busy().isEmpty(); }));
    const std::string out = folder + "/out" + suffix.toStdString();
    std::filesystem::create_directories(out);
    script.folderAnswers.push_back(QString::fromStdString(out));
    model.write();
    ASSERT_TRUE(testenv::processEventsUntil([&] { return model.busy().isEmpty(); }));
    ASSERT_TRUE(model.written());
    // The new rows are laid out and shown by the list a little later.
    ASSERT_TRUE(testenv::processEventsUntil([&] {
      QWidget* row = pane->table().itemWidget(pane->table().item(0));
      return row && row->isVisible();
    }));
    testenv::saveScreen(view, QStringLiteral("tools-slicer") + suffix);
  });
  setTalvenDialogs(nullptr);
}

}  // namespace slicer_screens_test
