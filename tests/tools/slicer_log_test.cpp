// The slicer's logs of hand-made jobs: the JSON report as written, the CSV
// table as Python's csv module reads it, and the PDF as poppler and qpdf see it.
#include "tools/delivery/slicer_log.h"

#include "analysis/tool_report.h"
#include "python_fixtures.h"
#include "support/file_size_limit.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace slicer_log_test {

namespace {

// Builds slicer jobs by hand and checks the three logs made from them, without reading or cutting
// audio. The helpers make cuts and jobs from literal frames, and one shared job list with a good
// cut, an unwritten cut, a failed recording and an awkward name feeds the CSV, JSON and PDF tests.
// Text is compared exactly; a file on disk goes through an independent reader, so that a log that
// merely looks right still fails. The tests share one scratch folder and stay apart by using
// different file names in it.
TLVCut cutOf(int index, int64_t start, int64_t end, float peakDB, const std::string& file) {
  TLVCut cut;
  cut.index = index;
  cut.startFrame = start;
  cut.endFrame = end;
  cut.rate = 48000;
  cut.peakDB = peakDB;
  cut.file = file;
  // An empty file name stands for a cut that was found but not written, so the two fields cannot
  // disagree here.
  cut.written = !file.empty();
  return cut;
}

// Cuts and error are independent: a job may hold cuts and still report an error, as the first of
// the shared jobs does.
TLVCutJob jobOf(const std::string& name, std::vector<TLVCut> cuts, const std::string& err = {}) {
  TLVCutJob job;
  job.url = "/recordings/" + name + ".wav";
  job.name = name;
  job.seconds = 120.25;
  job.rate = 48000;
  job.channels = 2;
  job.cuts = std::move(cuts);
  job.err = err;
  return job;
}

// A take with a written and an unwritten cut, a failed recording, and a name a spreadsheet must see quoted.
std::vector<TLVCutJob> someJobs() {
  const TLVCutSetup setup;
  // Frames 4005888 and 4037760 at 48 kHz are 83.456 s and 84.120 s, a length of 31872 frames or
  // 0.664 s. The name is derived from those frames, so the cut must exist before its file can be
  // filled in.
  TLVCut written = cutOf(1, 4005888, 4037760, -6.02f, "");
  written.file = cutFileName("take", written, setup);
  written.written = true;
  return {jobOf("take", {written, cutOf(2, 4800000, 4848000, -12.5f, "")}, "A snippet could not be written."),
          jobOf("broken", {}, "The recording could not be read."),
          jobOf("a;b \"c\"", {cutOf(1, 0, 24000, -1.0f, "a;b \"c\"_x.wav")})};
}

// Calling this again is harmless, since creating a folder that exists is no error; it does not
// empty the folder.
std::string folder() {
  const std::string path = testenv::scratchFolder("slicer_log");
  std::filesystem::create_directories(path);
  return path;
}

// Single quotes keep spaces in the path from splitting the shell argument; the path itself must
// hold no single quote.
std::string quoted(const std::string& path) { return "'" + path + "'"; }

}  // namespace

TEST(SlicerLog, TheCsvLinesAreTheCutsAsASpreadsheetReadsThem) {
  const std::string csv = slicerLogCSV(someJobs(), TLVCutSetup{});
  const std::string header = "source;file;index;start;end;duration;start_sec;end_sec;duration_sec;peak_db\n";
  ASSERT_EQ(csv.substr(0, header.size()), header);  // no byte order mark before it
  // Cuts out the first line after the header, its line feed included, so a missing or doubled line
  // end shows up too.
  EXPECT_EQ(csv.substr(header.size(), csv.find('\n', header.size()) + 1 - header.size()),
            "take;take_00-01-23-456_00-01-24-120_00-00-00-664.wav;1;00-01-23-456;00-01-24-120;00-00-00-664;"
            "83.456;84.120;0.664;-6.02\n");
  EXPECT_EQ(csv.find('\r'), std::string::npos);
  // With no jobs the header still stands alone, so a reader always finds the columns.
  EXPECT_EQ(slicerLogCSV({}, TLVCutSetup{}), header);

  const std::string path = folder() + "/log.csv";
  // The temporary stream is closed at the end of this statement, which puts the bytes on disk
  // before Python opens the file. Binary mode keeps the line ends as they were built.
  std::ofstream(path, std::ios::binary) << csv;
  std::string read;
  // Joining the parsed fields with a bar shows where the reader split them: the name with a
  // semicolon and quotes must come back as one field.
  ASSERT_EQ(testenv::runPython("import csv\n"
                               "with open('" + path + "', newline='', encoding='utf-8') as f:\n"
                               "    for row in csv.reader(f, delimiter=';'):\n"
                               "        print('|'.join(row))\n",
                               &read),
            0);
  // The job without cuts gives no row. The unwritten cut keeps its times and peak and has just an
  // empty file field.
  EXPECT_EQ(read,
            "source|file|index|start|end|duration|start_sec|end_sec|duration_sec|peak_db\n"
            "take|take_00-01-23-456_00-01-24-120_00-00-00-664.wav|1|00-01-23-456|00-01-24-120|00-00-00-664|"
            "83.456|84.120|0.664|-6.02\n"
            "take||2|00-01-40-000|00-01-41-000|00-00-01-000|100.000|101.000|1.000|-12.50\n"
            "a;b \"c\"|a;b \"c\"_x.wav|1|00-00-00-000|00-00-00-500|00-00-00-500|0.000|0.500|0.500|-1.00\n");

  // Timecode labels everywhere, seconds stay seconds.
  TLVCutSetup tc;
  tc.timeFormat = "tc";
  const std::string timecoded = slicerLogCSV(someJobs(), tc);
  // Labels drop the part frame: 0.456 s at 25 fps is 11.4, so 11. The duration is labelled from
  // its own 0.664 s, 16.6 frames and so 16, although the two end labels lie 17 frames apart.
  EXPECT_NE(timecoded.find(";1;00-01-23-11;00-01-24-03;00-00-00-16;83.456;84.120;0.664;-6.02\n"), std::string::npos);
}

TEST(SlicerLog, TheJsonReportHoldsEveryJobAndCutAsWritten) {
  const std::string path = folder() + "/log.json";
  TLVCutSetup setup;
  setup.timeFormat = "tc";
  ASSERT_TRUE(writeToolReport(slicerLogJSON(someJobs(), setup), QString::fromStdString(path)));
  const nlohmann::json report = nlohmann::json::parse(std::ifstream(path));
  EXPECT_EQ(report.at("tool"), toolReportTitle("Slicer"));
  EXPECT_EQ(report.at("file_count"), 3);
  EXPECT_EQ(report.at("cut_count"), 3);  // the unwritten one too
  // Comparing the whole object also catches an added, missing or renamed key, which separate
  // lookups would let through.
  EXPECT_EQ(report.at("settings"), nlohmann::json({{"bits", 24},
                                                   {"fade_in_ms", 20.0},
                                                   {"fade_out_ms", 50.0},
                                                   {"fps", 25.0},
                                                   {"min_length_ms", 100.0},
                                                   {"min_silence_ms", 300.0},
                                                   {"post_roll_ms", 150.0},
                                                   {"pre_roll_ms", 30.0},
                                                   {"threshold_db", -60.0},
                                                   {"time_format", "tc"}}));
  const nlohmann::json& take = report.at("files")[0];
  EXPECT_EQ(take.at("source"), "take");
  EXPECT_EQ(take.at("count"), 2);
  EXPECT_EQ(take.at("rate"), 48000);
  EXPECT_EQ(take.at("seconds"), 120.25);
  EXPECT_EQ(take.at("error"), "A snippet could not be written.");
  // The file name keeps its millisecond labels in a timecode report, because it is the cut's
  // stored name and is not built anew. The peak must equal the double -6.02; the float widened as
  // it is would read -6.01999998 and fail.
  EXPECT_EQ(take.at("cuts")[0], nlohmann::json({{"duration", "00-00-00-16"},
                                                {"duration_sec", 0.664},
                                                {"end", "00-01-24-03"},
                                                {"end_sec", 84.12},
                                                {"file", "take_00-01-23-456_00-01-24-120_00-00-00-664.wav"},
                                                {"index", 1},
                                                {"peak_db", -6.02},
                                                {"start", "00-01-23-11"},
                                                {"start_sec", 83.456},
                                                {"written", true}}));
  EXPECT_EQ(take.at("cuts")[1].at("written"), false);
  EXPECT_EQ(take.at("cuts")[1].at("file"), "");
  const nlohmann::json& broken = report.at("files")[1];
  EXPECT_EQ(broken.at("count"), 0);
  // A default JSON value is null, which does not equal an empty array, so a job without cuts must
  // still carry a real list.
  EXPECT_EQ(broken.at("cuts"), nlohmann::json::array());
  EXPECT_EQ(broken.at("error"), "The recording could not be read.");
  EXPECT_EQ(report.at("files")[2].at("source"), "a;b \"c\"");

  const nlohmann::json none = slicerLogJSON({}, setup);
  EXPECT_EQ(none.at("file_count"), 0);
  EXPECT_EQ(none.at("cut_count"), 0);
  EXPECT_EQ(none.at("files"), nlohmann::json::array());
}

TEST(SlicerLog, ThePdfIsA4WithItsLinesAndLongJobsGoOnWithoutHeads) {
  ASSERT_TRUE(testenv::toolInstalled("pdfinfo"));
  ASSERT_TRUE(testenv::toolInstalled("pdftotext"));
  ASSERT_TRUE(testenv::toolInstalled("qpdf"));
  const TLVCutSetup setup;
  const std::string empty = folder() + "/empty.pdf";
  // No jobs still make a valid document: one page with the title and the settings line.
  ASSERT_TRUE(writeSlicerPDF({}, setup, QString::fromStdString(empty)));
  const std::string info = testenv::commandOutput("pdfinfo " + quoted(empty));
  EXPECT_NE(info.find("Page size:       595 x 842 pts (A4)"), std::string::npos) << info;
  EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
  const std::string text = testenv::commandOutput("pdftotext -layout " + quoted(empty) + " -");
  EXPECT_NE(text.find("TALVEN Studio — Slicer"), std::string::npos) << text;
  EXPECT_NE(text.find("-60 dB · silence >300 ms · min 100 ms · pre 30 / post 150 ms · fade 20 / 50 ms"), std::string::npos)
      << text;
  // qpdf also exits with a nonzero status for mere warnings, so this asks for a file it has no
  // complaint about.
  EXPECT_EQ(testenv::run("qpdf --check " + quoted(empty) + " > /dev/null"), 0);

  // One job of 40 written cuts (20 points each) after the failed ones: it goes on over a second page,
  // which starts with cut rows and no heads.
  std::vector<TLVCutJob> jobs = someJobs();
  std::vector<TLVCut> many;
  // Forty rows of 20 points take 800 of the page's 842, so they cannot fit below the earlier jobs.
  for (int k = 1; k <= 40; ++k) many.push_back(cutOf(k, k * 96000, k * 96000 + 48000, -3.0f, "long_" + std::to_string(k) + ".wav"));
  jobs.push_back(jobOf("long", many));
  const std::string path = folder() + "/jobs.pdf";
  ASSERT_TRUE(writeSlicerPDF(jobs, setup, QString::fromStdString(path)));
  EXPECT_NE(testenv::commandOutput("pdfinfo " + quoted(path)).find("Pages:           2\n"), std::string::npos);
  EXPECT_EQ(testenv::run("qpdf --check " + quoted(path) + " > /dev/null"), 0);
  const std::string first = testenv::commandOutput("pdftotext -layout -f 1 -l 1 " + quoted(path) + " -");
  EXPECT_NE(first.find("! The recording could not be read."), std::string::npos) << first;
  // 120.25 is exact in binary and lies halfway between two tenths; it is rounded to the even one,
  // 120.2.
  EXPECT_NE(first.find("120.2 s · 48000 Hz · 2 ch · 0 cuts"), std::string::npos) << first;
  EXPECT_NE(first.find("long_1.wav"), std::string::npos);
  const std::string second = testenv::commandOutput("pdftotext -layout -f 2 -l 2 " + quoted(path) + " -");
  // The word stands in the column heads and in none of the rows, so finding it would mean the
  // heads were drawn again.
  EXPECT_EQ(second.find("duration"), std::string::npos) << second;
  EXPECT_EQ(second.find("Slicer"), std::string::npos);
  EXPECT_NE(second.find("long_40.wav"), std::string::npos) << second;

  // A missing parent folder is reported as a failure.
  EXPECT_FALSE(writeSlicerPDF(jobs, setup, QString::fromStdString(folder() + "/missing/folder/log.pdf")));
}

// A disk that refuses the document part way (a file size limit): no file
// under its name, which a reader would take for a finished log, and nothing
// left beside it.
TEST(SlicerLog, APdfThatCannotBeWrittenWholeLeavesNoFile) {
  const std::string dir = folder() + "/refused";
  // A folder of its own makes the final emptiness check meaningful, as the shared one holds the
  // other tests' files.
  std::filesystem::create_directories(dir);
  std::vector<TLVCutJob> jobs = someJobs();
  std::vector<TLVCut> many;
  for (int k = 1; k <= 200; ++k) many.push_back(cutOf(k, k * 96000, k * 96000 + 48000, -3.0f, "cut_" + std::to_string(k) + ".wav"));
  jobs.push_back(jobOf("long", many));
  {
    // The block ends the limit before the folder is examined, so it covers just the write. The 200
    // rows are there to make the document outgrow 4000 bytes.
    const testenv::FileSizeLimit limit(4000);
    EXPECT_FALSE(writeSlicerPDF(jobs, TLVCutSetup{}, QString::fromStdString(dir + "/log.pdf")));
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

}  // namespace slicer_log_test
