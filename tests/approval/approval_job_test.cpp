// The approval job against the local HTTPS service: how the answers of several
// uploads merge into one result, where it stops and where it goes on, its
// progress, the source files sent with downloads allowed, a cancel, and its
// temporary folder gone afterwards.
#include "approval/approval_job.h"
#include "approval_test_service.h"
#include "core/folders.h"
#include "core/jobs.h"
#include "support/float_wav.h"
#include "support/log_capture.h"
#include "support/test_env.h"
#include "support/test_signals.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string>
#include <vector>

namespace approval_job_test {

namespace {

using approvaltest::Answer;
using approvaltest::onJobThread;

// The values are pasted in unescaped, so they must hold no quote or backslash. Code and expiry
// left out become empty texts, not missing fields.
std::string ok(const std::string& session, const std::string& link, const std::string& code = "",
               const std::string& expires = "") {
  return R"({"session":")" + session + R"(","link":")" + link + R"(","code":")" + code + R"(","expires":")" +
         expires + R"("})";
}

class ApprovalJob : public ::testing::Test {
 protected:
  // The cancel flag is global and would abort the job of the next test if it stayed set. The
  // folder check runs after every test here, so it covers failed and cancelled jobs as well as
  // finished ones.
  void TearDown() override {
    jobCancelRequested = false;
    EXPECT_TRUE(QDir(talvenTempFolder()).entryList({"talven_ap_*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
  }

  // A short stereo version, or a file no reader takes.
  TLVApprovalTrack row(const std::string& label, bool readable = true, const std::string& extension = "wav") {
    const std::string path = testenv::scratchFolder("approval_job") + "/" + label + "." + extension;
    if (readable) {
      const double rate = 48000;
      testenv::writeFloatWav(path, {testsignals::sine(440, 0.3, 0.5, rate), testsignals::sine(660, 0.3, 0.5, rate)},
                             rate);
      // The samples are first written as WAV under the final name. sox picks the output format by
      // extension, so the temporary name ends in it too, and the move then replaces the WAV. The
      // paths stand in plain single quotes, so a label must contain none.
      if (extension != "wav")
        testenv::commandOutput("sox '" + path + "' -b 16 '" + path + ".tmp." + extension + "' && mv '" + path +
                               ".tmp." + extension + "' '" + path + "'");
    } else {
      // The name keeps its audio extension and only the content is wrong, so the job finds out
      // when it tries to read the file.
      QFile file(QString::fromStdString(path));
      EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write("no audio here");
    }
    TLVApprovalTrack track;
    track.url = QString::fromStdString(path);
    track.label = QString::fromStdString(label);
    return track;
  }

  // Tracks are taken by value: the caller's list stays as it was and can be compared with the
  // returned rows, which carry the state, error and size of each version.
  std::pair<TLVApprovalResult, std::vector<TLVApprovalTrack>> run(std::vector<TLVApprovalTrack> tracks,
                                                                    const TLVApprovalMeta& meta = {}) {
    return onJobThread([&] {
      return runApprovalJob(tracks, "Title", "Note", 7, true, meta,
                            [this](const QString& text, double fraction) {
                              // The test for an empty cancelAt matters because the job's last
                              // report has an empty text; without it, each run would set the
                              // cancel flag at its end.
                              reports.emplace_back(text, fraction);
                              if (!cancelAt.isEmpty() && cancelAt == text) jobCancelRequested = true;
                            },
                            service);
    });
  }

  approvaltest::KeyTexts keys;
  approvaltest::TestService server;
  TLVApprovalService service = server.service();
  // Grows with every run() in a test, so a test that runs several jobs and compares reports must
  // clear it in between.
  std::vector<std::pair<QString, double>> reports;
  QString cancelAt;
};

TEST_F(ApprovalJob, MergesTheAnswersOfItsUploads) {
  struct RowEnd {
    QString err;
    bool uploaded;
  };
  struct Case {
    const char* what;
    std::vector<bool> readable;
    std::vector<Answer> answers;
    TLVApprovalResult expected;  // hashID, link, code, expires, uploaded, err
    std::vector<RowEnd> rows;
    size_t uploadsSeen;
  };
  // The first session stays, while the link is that of the last successful upload, even if empty.
  // An empty code or expiry does not erase an earlier one. A failed upload sets the job's error,
  // but a failed encode stays in its row unless nothing could be encoded at all, which gives
  // ap_err_nothing.
  const std::vector<Case> cases = {
      {"the first upload fails before any session: the job stops",
       {true, true}, {{200, R"({"error":"nope"})"}}, {"", "", "", "", 0, "nope"}, {{"nope", false}, {"", false}}, 1},
      {"the first encode fails, the second version goes",
       {false, true}, {{200, ok("s1", "L1")}}, {"s1", "L1", "", "", 1, ""}, {{"ap_err_unreadable", false}, {"", true}}, 1},
      {"every encode fails", {false, false}, {}, {"", "", "", "", 0, "ap_err_nothing"},
       {{"ap_err_unreadable", false}, {"ap_err_unreadable", false}}, 0},
      {"an error after a session: the job goes on",
       {true, true, true}, {{200, ok("s1", "L1", "c1", "E1")}, {500, ""}, {200, ok("s1", "L3")}},
       {"s1", "L3", "c1", "E1", 2, "ap_err_status 500"}, {{"", true}, {"ap_err_status 500", false}, {"", true}}, 3},
      {"a code only at first, an empty last link",
       {true, true}, {{200, ok("s1", "L1", "c1", "E1")}, {200, ok("s1", "")}}, {"s1", "", "c1", "E1", 2, ""},
       {{"", true}, {"", true}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.clearRequests();
    // The case without answers is the one where no version can be encoded, so no request is due.
    if (!c.answers.empty()) server.answer(c.answers);
    std::vector<TLVApprovalTrack> tracks;
    for (size_t i = 0; i < c.readable.size(); ++i) tracks.push_back(row("v" + std::to_string(i), c.readable[i]));
    const auto [result, rows] = run(tracks);
    EXPECT_EQ(result.hashID, c.expected.hashID);
    EXPECT_EQ(result.link, c.expected.link);
    EXPECT_EQ(result.code, c.expected.code);
    EXPECT_EQ(result.expires, c.expected.expires);
    EXPECT_EQ(result.uploaded, c.expected.uploaded);
    EXPECT_EQ(result.err, c.expected.err);
    ASSERT_EQ(rows.size(), c.rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].id, tracks[i].id);
      EXPECT_EQ(rows[i].err, c.rows[i].err) << i;
      EXPECT_EQ(rows[i].uploaded, c.rows[i].uploaded) << i;
    }
    const auto seen = server.requests();
    // Counts the requests, not the versions: in the first case the second version is never sent,
    // and in the second the unreadable one never gets that far.
    ASSERT_EQ(seen.size(), c.uploadsSeen);
    for (size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].path, "/upload");
      EXPECT_EQ(seen[i].header("X-TLV-Kind"), "stream");
      EXPECT_EQ(seen[i].header("X-TLV-Ext"), "m4a");
      // The first request has no session yet, even when it comes from the second version because
      // the first could not be encoded. After a failed upload the next one still carries s1.
      EXPECT_EQ(seen[i].header("X-TLV-Session"), i == 0 ? "" : "s1");  // the first session, kept
    }
  }
}

TEST_F(ApprovalJob, ReportsEachStepAndTheEncodedSize) {
  server.answer({{200, ok("s1", "L1")}});
  const auto [result, rows] = run({row("One"), row("Two")});
  // Each version has two steps, encoding and uploading, so two versions make four and each report
  // adds 1/4. The brand step is reported at 0 even though no brand is set here, and an empty text
  // at 1.0 closes the job.
  const std::vector<std::pair<QString, double>> expected = {
      {"ap_p_brand", 0},          {"ap_p_encoding One", 0.25}, {"ap_p_uploading One", 0.5},
      {"ap_p_encoding Two", 0.75}, {"ap_p_uploading Two", 1.0}, {"", 1.0}};
  EXPECT_EQ(reports, expected);
  EXPECT_TRUE(result.ok());
  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(rows[0].bytes, seen[0].length);  // the encoded copy's size
  EXPECT_EQ(seen[0].header("X-TLV-Days"), "7");
  EXPECT_EQ(seen[0].header("X-TLV-Code"), "1");
}

TEST_F(ApprovalJob, SendsTheBrandFirst) {
  // One filled field is enough for the brand to be sent.
  service.brand.mail = "me@example.com";
  // Answers are used up in the order of the requests, so the first belongs to the brand and the
  // second to the upload.
  server.answer({{200, "{}"}, {200, ok("s1", "L1")}});
  EXPECT_TRUE(run({row("One")}).first.ok());
  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].path, "/brand");
  EXPECT_EQ(seen[1].path, "/upload");
}

TEST_F(ApprovalJob, SendsTheSourcesWhenDownloadsAreAllowedAWavWithTags) {
  TLVApprovalMeta meta;
  meta.allowDownload = true;
  meta.artist = "Artist";
  meta.contact = "me@example.com";
  const TLVApprovalTrack wav = row("One");
  const TLVApprovalTrack aiff = row("Two", true, "aif");
  // In order these answer the first version's encoded copy, its source, which fails, and the
  // second version's encoded copy.
  server.answer({{200, ok("s1", "L1")}, {500, ""}, {200, ok("s1", "L2")}});
  LogCapture log;
  const auto [result, rows] = run({wav, aiff}, meta);

  // Source uploads get a report but no step of their own: they repeat the fraction of the upload
  // before them, 0.5 and 1.0, so the total stays at four steps.
  const std::vector<std::pair<QString, double>> expected = {
      {"ap_p_brand", 0},           {"ap_p_encoding One", 0.25}, {"ap_p_uploading One", 0.5},
      {"ap_p_original One", 0.5},  {"ap_p_encoding Two", 0.75}, {"ap_p_uploading Two", 1.0},
      {"ap_p_original Two", 1.0},  {"", 1.0}};
  EXPECT_EQ(reports, expected);
  // A failed source upload is logged and changes nothing else.
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "Approval: Original nicht hochgeladen — ap_err_status 500"));
  EXPECT_EQ(result.err, "");
  // Counts versions, not requests: four uploads were made, two of them sources.
  EXPECT_EQ(result.uploaded, 2);
  EXPECT_EQ(result.link, "L2");
  EXPECT_TRUE(rows[0].uploaded && rows[0].err.isEmpty());

  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 4u);
  const std::vector<std::string> kinds = {"stream", "orig", "stream", "orig"};
  const std::vector<std::string> extensions = {"m4a", "wav", "m4a", "aif"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(seen[i].header("X-TLV-Kind"), kinds[i]) << i;
    EXPECT_EQ(seen[i].header("X-TLV-Ext"), extensions[i]) << i;
    EXPECT_EQ(seen[i].header("X-TLV-Session"), i == 0 ? "" : "s1") << i;
  }
  // The WAV went with its INFO chunk (ISFT, IART, INAM and ICMT), the AIFF as it is.
  const auto sha = [](const QString& path) {
    return testenv::commandOutput("sha256sum '" + path.toStdString() + "'").substr(0, 64);
  };
  // The tags make the sent WAV longer than the file on disk and change its digest. For the AIFF,
  // length and digest must both equal those of the source.
  EXPECT_GT(seen[1].length, QFileInfo(wav.url).size());
  EXPECT_NE(seen[1].sha256, sha(wav.url));
  EXPECT_EQ(seen[3].sha256, sha(aiff.url));
  EXPECT_EQ(seen[3].length, QFileInfo(aiff.url).size());
}

TEST_F(ApprovalJob, ACancelEndsTheJobAsAborted) {
  struct Case {
    const char* what;
    QString cancelAt;
    int uploaded;
    QString firstRowErr;
    size_t uploadsSeen;
  };
  // A cancel during encoding marks that row as aborted and sends nothing. During an upload the
  // running request is finished and counted, and the job stops before the next version, whose row
  // keeps neither an error nor the uploaded mark.
  const std::vector<Case> cases = {
      {"while encoding", "ap_p_encoding One", 0, "job_aborted", 0},
      {"while uploading: the rows after it are skipped", "ap_p_uploading One", 1, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case before left the flag set, and TearDown() runs only after the whole test, so the
    // next job would start out cancelled.
    jobCancelRequested = false;
    server.clearRequests();
    server.answer({{200, ok("s1", "L1")}});
    reports.clear();
    cancelAt = c.cancelAt;
    const auto [result, rows] = run({row("One"), row("Two")});
    EXPECT_EQ(result.err, "job_aborted");
    EXPECT_EQ(result.uploaded, c.uploaded);
    EXPECT_EQ(rows[0].err, c.firstRowErr);
    EXPECT_EQ(rows[1].err, "");
    EXPECT_FALSE(rows[1].uploaded);
    EXPECT_EQ(server.requests().size(), c.uploadsSeen);
    // The closing report also comes after a cancel, so whoever shows the progress still gets its
    // end.
    EXPECT_EQ(reports.back(), std::make_pair(QString(), 1.0));
  }
}

TEST_F(ApprovalJob, WithoutVersionsDoesNothing) {
  const auto [result, rows] = run({});
  // An empty list has its own key, unlike ap_err_nothing for versions that all fail to encode. The
  // job returns before its first report, so not even the brand step appears.
  EXPECT_EQ(result.err, "ap_err_notracks");
  EXPECT_TRUE(rows.empty());
  EXPECT_TRUE(reports.empty());
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace

}  // namespace approval_job_test
