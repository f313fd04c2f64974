// The batch report: its JSON text (sorted keys, whole seconds, UTF-8 notes),
// judged by jq where it matters, the save panel, and a failed write that logs
// an error instead of the success line.
#include "export/batch/batch_report.h"
#include "export/export_fixtures.h"
#include "support/log_capture.h"
#include "support/permission_checks.h"
#include "support/scripted_dialogs.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace batch_report_test {

namespace {

using namespace export_test;

// The texts are read as UTF-8 because the notes contain signs such as "→" and "·". Each row gets a
// new id, which the report's text does not contain.
TALVENBatchResult row(const char* project, const char* format, bool ok, double seconds, const char* note) {
  return {QUuid::createUuid(), QString::fromUtf8(project), QString::fromUtf8(format), ok, seconds, QString::fromUtf8(note)};
}

TEST(BatchReport, TheTextOfTheReport) {
  struct Case {
    const char* name;
    std::vector<TALVENBatchResult> rows;
    const char* text;
  };
  // Seconds are cut, not rounded: 12.9 becomes 12 and 0.99 becomes 0. The counts come from the
  // rows, here 2 ok + 1 failed = 3 in total, and the rows keep their order while the keys are
  // sorted.
  const Case cases[] = {
      {"no rows", {}, "{\n  \"failed\": 0,\n  \"ok\": 0,\n  \"results\": [],\n  \"tool\": \"talven Studio\",\n  \"total\": 0\n}\n"},
      {"seconds cut, notes as UTF-8",
       {row("Mix 2", "adm", true, 12.9, "reduced 150 → 118 · trimmed -1.5 dB"), row("Mix 2", "iab", false, 0, "write failed"),
        row("B", "stereo", true, 0.99, "")},
       "{\n  \"failed\": 1,\n  \"ok\": 2,\n  \"results\": [\n"
       "    {\n      \"format\": \"adm\",\n      \"note\": \"reduced 150 → 118 · trimmed -1.5 dB\",\n      \"ok\": true,\n"
       "      \"project\": \"Mix 2\",\n      \"seconds\": 12\n    },\n"
       "    {\n      \"format\": \"iab\",\n      \"note\": \"write failed\",\n      \"ok\": false,\n"
       "      \"project\": \"Mix 2\",\n      \"seconds\": 0\n    },\n"
       "    {\n      \"format\": \"stereo\",\n      \"note\": \"\",\n      \"ok\": true,\n"
       "      \"project\": \"B\",\n      \"seconds\": 0\n    }\n"
       "  ],\n  \"tool\": \"talven Studio\",\n  \"total\": 3\n}\n"},
  };
  ASSERT_TRUE(testenv::toolInstalled("jq"));
  const std::string dir = freshFolder("batch_report");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> text = buildBatchReport(c.rows);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, c.text);
    // jq, sorting the keys itself, prints the same text.
    const std::string path = dir + "/r.json";
    QFile file(QString::fromStdString(path));
    // The cases write to the same path, so a longer earlier text must not leave its end behind.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text->data(), static_cast<qint64>(text->size()));
    // Closing writes out the buffered bytes before jq reads the file.
    file.close();
    // diff prints nothing when both texts match, so an empty output also confirms the indentation
    // and the final line break.
    EXPECT_EQ(testenv::commandOutput("jq -S . '" + path + "' | diff - '" + path + "'"), "");
  }
}

TEST(BatchReport, SavedThroughThePanelOrAnErrorLine) {
  // The dialogs work on this very object: answers added later still reach them, and the panels
  // they show are read from it.
  ScriptedDialogs::Script script;
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  const QString dir = QString::fromStdString(freshFolder("batch_report_save"));
  const std::vector<TALVENBatchResult> rows{row("A", "mch", true, 1, "")};
  LogCapture log;

  script.fileAnswers.push_back(dir + QStringLiteral("/chosen.json"));
  saveBatchReport(rows);
  ASSERT_EQ(script.savePanelsShown.size(), 1u);
  EXPECT_EQ(script.savePanelsShown[0].proposedName, QStringLiteral("talven_batch.json"));
  EXPECT_EQ(script.savePanelsShown[0].nameFilters, QStringList{QStringLiteral("*.json")});
  // The saved file must hold the built text byte for byte.
  EXPECT_EQ(buildBatchReport(rows), std::optional<std::string>(readFile(dir.toStdString() + "/chosen.json")));
  EXPECT_TRUE(log.contains("Batch-Report → chosen.json"));

  script.fileAnswers.push_back(std::nullopt);  // cancelled: nothing more
  saveBatchReport(rows);
  // The cancelled panel added no second file.
  EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{QStringLiteral("chosen.json")});

  // A folder that takes no new file: an error line, never the success line.
  const QString locked = dir + QStringLiteral("/locked");
  ASSERT_TRUE(QDir().mkpath(locked));
  // Without write permission on the folder, no new entry can be made in it.
  ASSERT_EQ(chmod(locked.toLocal8Bit().constData(), 0555), 0);
  // The successful save above logged the same "Batch-Report → " text, which would make the check
  // for its absence fail.
  talvenClearLogLines();
  {
    const PermissionChecks permissions;
    EXPECT_FALSE(writeBatchReport(rows, locked + QStringLiteral("/talven_batch.json")));
  }
  // Gives the write permission back, so that the folder can be cleared later.
  chmod(locked.toLocal8Bit().constData(), 0755);
  EXPECT_FALSE(log.contains("Batch-Report → "));
  EXPECT_TRUE(log.contains("Batch-Report nicht geschrieben: talven_batch.json"));
  // Removes the scripted dialogs before the script they use goes out of scope.
  setTalvenDialogs(nullptr);
}

}  // namespace

}  // namespace batch_report_test
