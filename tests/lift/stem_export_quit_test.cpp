// Quitting while an export of the stem split tools waits for the main thread:
// the package of a master is written on the main thread, the export waiting
// for it, while the application's end waits for the background pool. The
// export must give its wait up then, so that the program ends.
#include "lift/stem_split_tools_model.h"
#include "lift_window_fixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "project/edit_context.h"
#include "project/edit_project.h"

namespace stem_export_quit_test {

using namespace liftfixture;

namespace {

// In a process of its own: starts an export of one target as ADM and package,
// lets the ADM master be written and its note follow, so that the package's
// turn on the main thread is queued, and then ends the application as the
// program ends it after its event loop. A process that hangs is ended by the alarm.
[[noreturn]] void endTheApplicationWhileAnExportWaitsForIt() {
  alarm(60);
  {
    Dialogs dialogs;
    EditProject edit{makeDetachedEditContext()};
    StemSplitToolsServices services;
    services.mixerGainDB = [] { return 0.0f; };
    services.adm = [](const TALVENNeutralScene&, const std::string& path, const std::function<void(double)>&) {
      return static_cast<bool>(std::ofstream(path) << "wav");
    };
    services.admChannels = [](const std::string&) { return std::optional<TLVDeliveryChannels>{{13, 10, 3}}; };
    services.package = [](const EditProject&, const QString&, float) { return true; };
    StemSplitToolsModel model(edit, services);
    const QString folder = freshFolder("quit");
    dialogs.script.folderAnswers.push_back(folder);
    model.startExport({QStringLiteral("atmos")}, {QStringLiteral("adm"), QStringLiteral("tlv")}, -20);
    const std::string note = folder.toStdString() + "/lift_atmos_-18LUFS.wav.json";
    while (!std::filesystem::exists(note)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  qApp->~QApplication();
  std::_Exit(0);
}

TEST(StemExportQuit, TheApplicationEndsWhileAnExportWaitsForTheMainThread) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(endTheApplicationWhileAnExportWaitsForIt(), ::testing::ExitedWithCode(0), "");
}

}  // namespace

}  // namespace stem_export_quit_test
