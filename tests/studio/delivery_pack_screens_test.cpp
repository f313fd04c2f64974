// The delivery pack in the Tools tab, pictured for scripts/screens.sh in
// English and German: tools-delivery-empty.png (the pane as chosen from the
// tab's bar) and tools-delivery.png (five stems, one unreadable, with their
// chips, the versions table with four versions ticked and the files written).
#include "support/float_wav.h"
#include "support/scripted_dialogs.h"
#include "support/screens.h"
#include "support/test_env.h"
#include "tools/delivery/delivery_pack_model.h"
#include "tools/delivery/delivery_pack_view.h"
#include "tools/filetools/tools_pane_button.h"
#include "tools_tab_shots.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTest>

#include <cmath>
#include <filesystem>

namespace delivery_pack_screens_test {

namespace {

// A mono stem: a sine of the frequency at the level for `seconds`.
std::string tone(const std::string& path, double seconds, double frequency, float level) {
  std::vector<float> samples(size_t(seconds * 48000));
  for (size_t k = 0; k < samples.size(); ++k)
    samples[k] = level * float(std::sin(2 * M_PI * frequency * double(k) / 48000));
  testenv::writeFloatWav(path, {samples});
  return path;
}

}  // namespace

TEST(DeliveryPackScreens, Pictures) {
  TALVENPrefs::shared().setTermsAccepted(QStringLiteral("1.0"));
  wireToolsTab();
  ScriptedDialogs::Script script;
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  const std::string folder = testenv::scratchFolder("delivery_shots") + "/Night Drive";
  std::filesystem::remove_all(folder);
  const std::vector<std::string> stems = {tone(folder + "/01 Drums.wav", 48, 90, 0.5f),
                                          tone(folder + "/02 Bass.wav", 48, 55, 0.4f),
                                          tone(folder + "/03 Keys.wav", 48, 330, 0.2f),
                                          tone(folder + "/04 Lead Vox.wav", 48, 440, 0.3f), folder + "/05 Choir.wav"};
  QFile broken(QString::fromStdString(stems.back()));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not audio");
  broken.close();
  shootToolsTabInBothLanguages([&](StudioContentView& view, ToolsTabView& tab, const QString& suffix) {
    QTest::mouseClick(tab.button(QStringLiteral("delivery")), Qt::LeftButton);
    EXPECT_EQ(tab.pane(), "delivery");
    auto* pane = qobject_cast<DeliveryPackView*>(tab.paneView());
    ASSERT_TRUE(pane);
    testenv::saveScreen(view, QStringLiteral("tools-delivery-empty") + suffix);

    DeliveryPackModel& model = pane->model();
    model.loadStems(stems);
    ASSERT_TRUE(testenv::processEventsUntil([&] { return model.busy().isEmpty() && !model.stems().empty(); }));
    for (size_t i : {1u, 3u, 6u}) model.setVersionEnabled(model.versions()[i].id, true);
    const std::string out = folder + "/out" + suffix.toStdString();
    std::filesystem::create_directories(out);
    script.folderAnswers.push_back(QString::fromStdString(out));
    model.exportPack();
    ASSERT_TRUE(testenv::processEventsUntil([&] { return model.busy().isEmpty() && !model.results().empty(); }));
    model.setSelVersion(model.versions()[1].id);
    QTest::qWait(50);  // the new rows are laid out
    testenv::saveScreen(view, QStringLiteral("tools-delivery") + suffix);
  });
  setTalvenDialogs(nullptr);
}

}  // namespace delivery_pack_screens_test
