// Tool reports judged by jq, their failures, the table cell's widths, and the
// FNV-1a hash the measuring pass uses.
#include "analysis/fnv1a.h"
#include "analysis/tool_report.h"
#include "analysis/tool_table_cell.h"
#include "analysis_fixtures.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>
#include <cstdio>
#include <limits>

namespace tool_report_test {
namespace {

std::string readText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

TEST(ToolReport, KeysSortedAtEveryLevelAsJqSortsThem) {
  ASSERT_TRUE(testenv::toolInstalled("jq"));
  LogCapture log;
  const QString path = fixtures::folder("reports") + "/talven_nulltest.json";
  nlohmann::json report;
  report["tool"] = toolReportTitle("Null Test");
  report["verdict"] = "pass";
  report["file_a"] = "mix.wav";
  report["created"] = toolReportCreated();
  report["rows"] = nlohmann::json::array({{{"zeta", 1}, {"alpha", -0.5}}, {{"mid", true}}});
  report["limits"] = {{"peak_db", -1.5}, {"lufs", -14}, {"names", {"b", "a"}}, {"empty", nlohmann::json::object()}};
  ASSERT_TRUE(writeToolReport(report, path));
  EXPECT_TRUE(log.has(TALVENLogLevel::info, "Stem Doc: Report nach talven_nulltest.json"));

  // jq keeps the file's key order; with -S it sorts: equal output means sorted keys.
  const std::string written = readText(path);
  std::string asWritten, sorted;
  ASSERT_EQ(testenv::run("jq . " + fixtures::quoted(path), &asWritten), 0);
  ASSERT_EQ(testenv::run("jq -S . " + fixtures::quoted(path), &sorted), 0);
  EXPECT_EQ(asWritten, sorted);
  EXPECT_NE(written.find("\n    \"empty\": {},\n"), std::string::npos) << "not indented over lines";
  // The top-level keys in their alphabetical places, one per line.
  const auto at = [&](const char* key) { return written.find("\n  \"" + std::string(key) + "\": "); };
  EXPECT_LT(at("created"), at("file_a"));
  EXPECT_LT(at("file_a"), at("limits"));
  EXPECT_LT(at("rows"), at("tool"));
  EXPECT_LT(at("tool"), at("verdict"));
  EXPECT_NE(written.find("\"TALVEN Studio · Null Test\""), std::string::npos);

  std::string created;
  ASSERT_EQ(testenv::run("jq -r .created " + fixtures::quoted(path), &created), 0);
  ASSERT_EQ(created.size(), 21u) << created;  // 2025-03-01T09:30:00Z + newline
  EXPECT_EQ(created[10], 'T');
  EXPECT_EQ(created[19], 'Z');
}

TEST(ToolReport, FailuresAreReportedAndLeaveTheOldFile) {
  LogCapture log;
  const QString dir = fixtures::folder("reports-fail");
  const QString path = dir + "/kept.json";
  ASSERT_TRUE(writeToolReport({{"tool", "x"}}, path));
  const std::string before = readText(path);

  log.clear();
  EXPECT_FALSE(writeToolReport({{"ratio", std::numeric_limits<double>::quiet_NaN()}}, path));
  EXPECT_FALSE(writeToolReport({{"nested", {{"gain", -std::numeric_limits<double>::infinity()}}}}, path));
  EXPECT_EQ(readText(path), before);
  EXPECT_EQ(log.lines().size(), 2u);
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "Stem Doc: JSON konnte nicht erzeugt werden"));

  // A folder that cannot exist: its parent is a file.
  log.clear();
  EXPECT_FALSE(writeToolReport({{"tool", "x"}}, path + "/inside.json"));
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  const std::string prefix = "Stem Doc: Report schreiben fehlgeschlagen — ";
  const size_t at = lines[0].find(prefix);
  ASSERT_NE(at, std::string::npos) << lines[0];
  EXPECT_GT(lines[0].size(), at + prefix.size()) << "the reason is missing";
}

// Linux file names are bytes: a Latin-1 name in a report (as a value and as a
// key) is written escaped, and the report is written, as jq reads it.
TEST(ToolReport, TextThatIsNoUTF8IsWrittenEscaped) {
  const QString path = fixtures::folder("reports-bytes") + "/latin1.json";
  const std::string name = "/music/caf\xE9 \xff.wav";
  ASSERT_TRUE(writeToolReport({{"path", name}, {"files", {{{name, "caf\xC3\xA9"}}}}}, path));
  std::string read;
  ASSERT_EQ(testenv::run("jq -r '.path, (.files[0] | keys[0]), .files[0][]' " + fixtures::quoted(path), &read), 0);
  EXPECT_EQ(read, "/music/caf\\xE9 \\xFF.wav\n/music/caf\\xE9 \\xFF.wav\ncaf\xC3\xA9\n");
}

TEST(ToolTableCell, FixedWidthOrTheRowsFreeWidth) {
  QWidget row;
  auto* layout = new QHBoxLayout(&row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  QWidget* fixed = toolTableCell("Peak", 120, Qt::AlignRight | Qt::AlignVCenter);
  QWidget* rest = toolTableCell("a rather long file name that would not fit.wav", 0, Qt::AlignLeft);
  QWidget* negative = toolTableCell("%d %@", -5, Qt::AlignCenter);
  layout->addWidget(fixed);
  layout->addWidget(rest);
  layout->addWidget(negative);
  row.resize(500, 30);
  row.show();
  layout->activate();
  EXPECT_EQ(fixed->width(), 120);
  EXPECT_EQ(rest->width() + negative->width(), 380);
  EXPECT_EQ(rest->width(), negative->width());
  // The row may shrink below the flexible cells' text.
  row.resize(130, 30);
  layout->activate();
  EXPECT_EQ(fixed->width(), 120);
  EXPECT_EQ(static_cast<QLabel*>(fixed)->alignment(), Qt::AlignRight | Qt::AlignVCenter);
  EXPECT_EQ(static_cast<QLabel*>(negative)->text(), "%d %@");  // verbatim, no lookup
}

TEST(FNV1a64, PublishedTestVectors) {
  // From the reference test suite of Fowler, Noll and Vo.
  const struct {
    const char* input;
    uint64_t hash;
  } vectors[] = {
      {"", 0xcbf29ce484222325ULL},       {"a", 0xaf63dc4c8601ec8cULL},
      {"b", 0xaf63df4c8601f1a5ULL},      {"foobar", 0x85944171f73967e8ULL},
      {"chongo was here!\n", 0x46810940eff5f915ULL},
  };
  for (const auto& v : vectors) {
    SCOPED_TRACE(v.input);
    FNV1a64 h;
    h.add(std::span(reinterpret_cast<const uint8_t*>(v.input), std::char_traits<char>::length(v.input)));
    EXPECT_EQ(h.value, v.hash);
  }
}

}  // namespace

}  // namespace tool_report_test
