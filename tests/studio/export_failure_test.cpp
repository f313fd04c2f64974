// Errors where the user looks: an export into a folder the user may not write
// to says so in the Export window that started it, naming the file and giving
// the system's reason (judged by Python's text for the same error number), for
// the package the main thread writes and for a binaural file a background job
// writes; nothing is left in the folder.
#include "app/hub_card.h"
#include "export/hub/export_hub_model.h"
#include "export/hub/export_hub_view.h"
#include "program_fixture.h"
#include "support/permission_checks.h"
#include "support/scripted_dialogs.h"
#include "support/strings_bundle.h"

#include <QDir>
#include <QLabel>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace export_failure_test {

namespace {

TEST(ExportFailure, AReadOnlyFolderIsNamedInTheExportWindowWithTheSystemsReason) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  // Before the studio starts: the threads it starts, the jobs' among them, inherit it.
  PermissionChecks checks;
  testenv::BundleLanguage english(QStringLiteral("en"));
  const QMap<QString, QString> en = testenv::readStringsBundle(QStringLiteral("en"));
  RunningStudio program;
  ScriptedDialogs::Script script;
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  program.edit().importAudioFile(RunningStudio::toneFile("song", 1.0, 440));
  ASSERT_TRUE(testenv::processEventsUntil([&] { return program.edit().tracks().size() == 1; }));

  const std::string locked = testenv::scratchFolder("export-failure") + "/locked";
  std::filesystem::create_directories(locked);
  std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  std::string reason;
  ASSERT_EQ(testenv::runPython("import errno, os\nprint(os.strerror(errno.EACCES))\n", &reason), 0);
  reason.erase(reason.find_last_not_of('\n') + 1);

  auto* hub = qobject_cast<ExportHubView*>(program.app().windows().open(QStringLiteral("exportHub"))->content());
  ASSERT_TRUE(hub);
  auto* line = hub->findChild<QLabel*>(QStringLiteral("exportFailure"));
  ASSERT_TRUE(line) << "the Export window has no failure line";
  struct Case {
    const char* name;
    QString file;
    std::function<void()> start;  // as the user starts it
  };
  const Case cases[] = {
      {"package card", QStringLiteral("Song.tlv"),
       [hub] {
         const auto card = std::ranges::find_if(
             hub->cards(), [](const HubCard* c) { return c->content().titleKey == QLatin1String("exp_tlv"); });
         ASSERT_NE(card, hub->cards().end());
         QTest::mouseClick(*card, Qt::LeftButton);
       }},
      // What the binaural sheet's export button runs.
      {"binaural sheet", QStringLiteral("Song_binaural.wav"), [hub] { hub->model().runCommand(QStringLiteral("BIN_GO")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script.fileAnswers = {QString::fromStdString(locked) + QLatin1Char('/') + c.file};
    c.start();
    ASSERT_TRUE(testenv::processEventsUntil([&] { return hub->model().busy().isEmpty() && line->isVisible(); }))
        << "busy: " << hub->model().busy().toStdString();
    EXPECT_EQ(line->text(), QString(en[QStringLiteral("exp_failed_why")]).arg(c.file, QString::fromStdString(reason)));
    EXPECT_TRUE(QDir(QString::fromStdString(locked)).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
  }
  std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
  setTalvenDialogs(nullptr);
}

}  // namespace

}  // namespace export_failure_test
