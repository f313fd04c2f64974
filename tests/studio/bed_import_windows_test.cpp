// The IAMF and multichannel import windows as the program registers them:
// opened by their ids with their titles over the application's project, a file
// imported through the program's decoders, splitter and importRows (an IAMF
// file of the program's writer as 5.1, a sox WAV as FOA decoded to 5.1.4), and
// the import hub's IAMF, Ambisonics and multichannel cards opening them in the
// running studio.
#include "app/hub_card.h"
#include "app/window_registry.h"
#include "core/localized_text.h"
#include "core/slots.h"
#include "import/bed_window_fixture.h"
#include "import/hub/import_hub_view.h"
#include "program_fixture.h"
#include "studio/wiring.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <algorithm>

namespace bed_import_windows_test {

using namespace bedwindow;

TEST(BedImportWiring, ImportsThroughTheProgramsDecodersAndProject) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  testenv::BundleLanguage english(QStringLiteral("en"));
  ScriptedDialogs::Script script;
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  int changes = 0;
  onProjectChanged.fill([&] { ++changes; });
  EditProject edit(makeDetachedEditContext());
  TALVENWindowRegistry windows{{[&edit] { return &edit; }, {}}};
  registerBedImportWindows(windows);
  const std::string folder = freshFolder("studio");

  struct Case {
    const char* id;
    const char* title;
    std::string file;
    const char* picker;  // the picker set before the import
    const char* key;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {"iamfImport", "IAMF Import", writeIAMF(folder + "/Show.iamf", "5.1", 960), "renderTo", "5.1",
       {"L", "R", "C", "LFE", "Ls", "Rs"}},
      {"mchImport", "Multichannel Import", soxWav(folder + "/Room.wav", 4, 0.1), "ambiTo", "5.1.4",
       {"L", "R", "C", "LFE", "Ls", "Rs", "Ltf", "Rtf", "Ltb", "Rtb"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    QPointer<TALVENSceneWindow> window = windows.open(QLatin1String(c.id));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), c.title);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QWidget* content = window->content();
    script.fileAnswers.push_back(QString::fromStdString(c.file));
    QTest::mouseClick(content->findChild<QPushButton*>(QStringLiteral("pick")), Qt::LeftButton);
    auto* picker = content->findChild<QComboBox*>(QLatin1String(c.picker));
    ASSERT_TRUE(picker);
    picker->setCurrentIndex(picker->findData(QLatin1String(c.key)));
    const std::string project = freshFolder(std::string("studio-") + c.id);
    script.alertAnswers.push_back(0);
    script.folderAnswers.push_back(QString::fromStdString(project));
    QTest::mouseClick(content->findChild<QPushButton*>(QStringLiteral("go")), Qt::LeftButton);
    ASSERT_TRUE(testenv::processEventsUntil([&] { return !window || !window->isVisible(); }));
    std::vector<std::string> labels;
    for (const EditTrack& track : edit.tracks()) labels.push_back(track.bedLabel);
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(edit.projectDir(), QString::fromStdString(project));
  }
  EXPECT_EQ(changes, 2);
  onProjectChanged.clear();
  setTalvenDialogs(nullptr);
}

// The import hub's IAMF, Ambisonics and multichannel cards open these windows in the running studio.
TEST(BedImportWiring, TheHubsCardsOpenTheWindowsInTheRunningStudio) {
  RunningStudio studio;
  TALVENWindowRegistry& windows = studio.app().windows();
  TALVENSceneWindow* hub = windows.open(QStringLiteral("importHub"));
  ASSERT_NE(hub, nullptr);
  auto* view = qobject_cast<ImportHubView*>(hub->content());
  ASSERT_NE(view, nullptr);
  for (const auto& [card, id] : std::vector<std::pair<const char*, const char*>>{
           {"imp_iamf", "iamfImport"}, {"imp_ambi", "mchImport"}, {"imp_mch", "mchImport"}}) {
    SCOPED_TRACE(card);
    if (TALVENSceneWindow* open = windows.window(QLatin1String(id))) {
      open->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const auto it = std::ranges::find_if(
        view->cards(), [card](const HubCard* c) { return c->content().titleKey == QLatin1String(card); });
    ASSERT_NE(it, view->cards().end());
    QTest::mouseClick(*it, Qt::LeftButton);
    TALVENSceneWindow* opened = windows.window(QLatin1String(id));
    ASSERT_NE(opened, nullptr);
    if (QLatin1String(id) == QLatin1String("iamfImport"))
      EXPECT_NE(qobject_cast<IAMFImportView*>(opened->content()), nullptr);
    else
      EXPECT_NE(qobject_cast<MCHImportView*>(opened->content()), nullptr);
  }
}

}  // namespace bed_import_windows_test
