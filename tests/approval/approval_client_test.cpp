// The approval service client against a local HTTPS service made in the test:
// the request as the service receives it (path, the sixteen headers in order,
// Base64 checked with `base64`, the body checked with `sha256sum`), every kind
// of answer, the limits, the refusals that keep data from an unchecked peer or
// a split header, the time-outs, the brand, and what the log may show.
#include "approval/approval_client.h"
#include "approval_test_service.h"
#include "support/log_capture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <string>
#include <vector>

namespace approval_client_test {

namespace {

using approvaltest::Answer;
using approvaltest::onJobThread;
using approvaltest::SeenRequest;

// ourHeaders() compares names in the order of arrival, so this list must follow the order in which
// the client sets its headers. A missing, repeated or moved one fails the comparison.
const std::vector<std::string> kUploadHeaders = {
    "Content-Type", "X-TLV-Session", "X-TLV-Label",   "X-TLV-Title",    "X-TLV-Note",   "X-TLV-Days",
    "X-TLV-Code",   "X-TLV-Kind",    "X-TLV-Ext",     "X-TLV-Contact",  "X-TLV-Download", "X-TLV-Artist",
    "X-TLV-Bpm",    "X-TLV-Key",     "X-TLV-Genre",   "X-TLV-Isrc"};

// Inside single quotes the shell takes each character as it is, except the quote itself. That one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// What the base64 tool makes of the text's UTF-8 bytes.
std::string base64Tool(const std::string& text) {
  // printf %s adds no line break that would be encoded along with the text, and -w0 keeps long
  // output on one line, so the result compares directly with a header value.
  std::string out = testenv::commandOutput("printf %s " + shellQuoted(text) + " | base64 -w0");
  return out;
}

// sha256sum prints 64 hex digits and then the file name; the cut leaves the digest alone.
std::string sha256Tool(const QString& path) {
  return testenv::commandOutput("sha256sum " + shellQuoted(path.toStdString())).substr(0, 64);
}

// The names of the headers that are ours, in the order they came.
std::vector<std::string> ourHeaders(const SeenRequest& request, const std::vector<std::string>& ours) {
  // Headers the HTTP layer adds by itself are dropped, while a repeated name stays in the list
  // twice, so a header sent double shows up in the comparison. Names must match in upper and lower
  // case too.
  std::vector<std::string> names;
  for (const auto& [name, value] : request.headers)
    if (std::find(ours.begin(), ours.end(), name) != ours.end()) names.push_back(name);
  return names;
}

// Each test gets a new fixture, and so its own service and its own settings to change. The client
// calls run through onJobThread(), and the test reads what the service received afterwards.
class ApprovalClient : public ::testing::Test {
 protected:
  // Truncating lets a test write the same name again without old bytes left at the end. The file
  // closes when it goes out of scope, so its content is written out before the caller uses the
  // path.
  QString fileOf(const std::string& name, const QByteArray& bytes) {
    const QString path = QString::fromStdString(testenv::scratchFolder("approval_client") + "/" + name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return path;
  }
  // The positional values are label, title, session, note, days, code, meta and kind. The default
  // is a stream upload for 14 days without a code or session, for tests that look only at the
  // answer.
  TLVApprovalAnswer upload(const QString& path, const TLVApprovalUpload& what = {{}, {}, {}, {}, 14, false, {}, "stream"}) {
    return onJobThread([&] { return uploadApprovalFile(path, what, service); });
  }

  approvaltest::KeyTexts keys;
  approvaltest::TestService server;
  // Members are built in the order of declaration, so the server must stand above this line, which
  // asks it for the settings. Tests change this copy to provoke a refusal or a time-out.
  TLVApprovalService service = server.service();
};

TEST_F(ApprovalClient, SendsTheFileWithEveryHeaderInOrderAndReadsTheAnswer) {
  // The length is given because the leading zero byte would end a plain C string. It counts the
  // fourteen bytes written here and the literal's closing zero, so 100 repeats make the 1500 bytes
  // checked below.
  const QString path = fileOf("take.m4a", QByteArray("\x00\x01review copy\xff", 15).repeated(100));
  server.answer({{200, R"({"session":"s-1","link":"https://review.example/l/1","code":"4711","expires":"in 7 Tagen"})"}});
  TLVApprovalUpload what{"Ä", "Mix ü & more", "", "", 7, true, {}, "stream"};
  what.meta.artist = "Artist";
  what.meta.bpm = "120";
  what.meta.allowDownload = true;
  const TLVApprovalAnswer answer = upload(path, what);

  EXPECT_EQ(answer.error, "");
  EXPECT_EQ(answer.session, "s-1");
  EXPECT_EQ(answer.link, "https://review.example/l/1");
  EXPECT_EQ(answer.code, "4711");
  EXPECT_EQ(answer.expires, "in 7 Tagen");
  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  const SeenRequest& request = seen[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/upload");
  EXPECT_EQ(ourHeaders(request, kUploadHeaders), kUploadHeaders);  // all sixteen, in order, empty ones too
  // The fixed text pins the encoding without the tool: "Ä" is the two UTF-8 bytes C3 84, which
  // Base64 turns into w4Q=. A Latin-1 conversion would give another value.
  EXPECT_EQ(request.header("X-TLV-Label"), "w4Q=");
  EXPECT_EQ(request.header("X-TLV-Label"), base64Tool("Ä"));
  EXPECT_EQ(request.header("X-TLV-Title"), base64Tool("Mix ü & more"));
  EXPECT_EQ(request.header("X-TLV-Artist"), base64Tool("Artist"));
  EXPECT_EQ(request.header("X-TLV-Bpm"), base64Tool("120"));
  // These values go out as plain text: flags as 1, days as a decimal number, the extension without
  // its dot. Fields left empty still arrive as headers with an empty value.
  const std::vector<std::pair<std::string, std::string>> plain = {
      {"Content-Type", "application/octet-stream"}, {"X-TLV-Session", ""}, {"X-TLV-Note", ""},
      {"X-TLV-Days", "7"}, {"X-TLV-Code", "1"}, {"X-TLV-Kind", "stream"}, {"X-TLV-Ext", "m4a"},
      {"X-TLV-Contact", ""}, {"X-TLV-Download", "1"}, {"X-TLV-Key", ""}, {"X-TLV-Genre", ""}, {"X-TLV-Isrc", ""}};
  for (const auto& [name, value] : plain) EXPECT_EQ(request.header(name), value) << name;
  EXPECT_EQ(request.length, 1500);
  EXPECT_EQ(request.sha256, sha256Tool(path));
}

// Only status 200 with a JSON object of acceptable size counts as an answer. Where an error
// results, the other four fields are expected empty, even if the body carried a session or link.
TEST_F(ApprovalClient, ReadsEachAnswerByItsStatusAndBody) {
  struct Case {
    const char* what;
    Answer answer;
    TLVApprovalAnswer expected;  // session, link, code, expires, error
  };
  // Leading spaces are valid JSON, so the text would parse as an object with a link. Its length,
  // 12 bytes above the limit, is what must get it refused.
  const std::string padded = std::string(size_t(kMaxApprovalAnswerBytes), ' ') + R"({"link":"L"})";
  const std::vector<Case> cases = {
      {"created is no success", {201, R"({"link":"L"})"}, {"", "", "", "", "ap_err_status 201"}},
      {"no content is no success", {204, ""}, {"", "", "", "", "ap_err_status 204"}},
      {"a server error", {500, "oops"}, {"", "", "", "", "ap_err_status 500"}},
      {"an array", {200, "[]"}, {"", "", "", "", "ap_err_badjson"}},
      {"an empty body", {200, ""}, {"", "", "", "", "ap_err_badjson"}},
      {"no JSON", {200, "<html>"}, {"", "", "", "", "ap_err_badjson"}},
      {"an empty error with a link succeeds", {200, R"({"error":"","link":"L","code":"c"})"}, {"", "L", "c", "", ""}},
      {"a non-empty error wins", {200, R"({"error":"quota","session":"s","link":"L"})"}, {"", "", "", "", "quota"}},
      {"an error that is no text is ignored", {200, R"({"error":5,"link":"L"})"}, {"", "L", "", "", ""}},
      {"a numeric code is empty", {200, R"({"session":"s","link":"L","code":123,"expires":7})"}, {"s", "L", "", "", ""}},
      {"a session that would split a header", {200, R"({"session":"s\r\nX-Evil: 1","link":"L"})"},
       {"", "", "", "", "ap_err_badjson"}},
      {"a session with a space", {200, R"({"session":"s 1","link":"L"})"}, {"", "", "", "", "ap_err_badjson"}},
      {"an answer above 1 MiB", {200, padded}, {"", "", "", "", "ap_err_badjson"}},
  };
  const QString path = fileOf("take.m4a", "x");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.answer({c.answer});
    const TLVApprovalAnswer answer = upload(path);
    EXPECT_EQ(answer.session, c.expected.session);
    EXPECT_EQ(answer.link, c.expected.link);
    EXPECT_EQ(answer.code, c.expected.code);
    EXPECT_EQ(answer.expires, c.expected.expires);
    EXPECT_EQ(answer.error, c.expected.error);
  }
  // The requests are not cleared between the cases, so the total shows that each case sent exactly
  // one and that no failure led to a second try.
  EXPECT_EQ(server.requests().size(), cases.size());
}

// The service gets unreleased mixes and contact data: only an https address
// with a host is taken, and nothing is sent anywhere else.
TEST_F(ApprovalClient, TakesOnlyAnHTTPSBaseWithAHost) {
  const QString hostAndPort = server.base().mid(QStringLiteral("https://").size());
  const QString path = fileOf("take.m4a", "x");
  // The wrong schemes and the missing one carry the real host and port, so the scheme alone is at
  // fault there. The last two have the right scheme but no host, one of them with a path that must
  // not be taken for it.
  for (const QString& base : {QString(), "http://" + hostAndPort, "ftp://" + hostAndPort, hostAndPort,
                              QStringLiteral("https://"), QStringLiteral("https:///approval")}) {
    SCOPED_TRACE(base.toStdString());
    service.base = base;
    EXPECT_EQ(upload(path).error, "ap_err_badbase");
  }
  EXPECT_TRUE(server.requests().empty());

  // A base ending in a slash is used as stored; the address "…//upload" goes
  // out with the path Qt's HTTP layer normalises to one slash.
  service.base = server.base() + "/";
  server.answer({{200, R"({"link":"L"})"}});
  EXPECT_EQ(upload(path).link, "L");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].path, "/upload");
}

TEST_F(ApprovalClient, RefusesAServiceWhoseCertificateIsNotTrusted) {
  // Without these authorities nothing vouches for the test service's certificate, so the TLS
  // handshake fails before any header or file byte goes out.
  service.extraAuthorities.clear();
  const TLVApprovalAnswer answer = upload(fileOf("take.m4a", "x"));
  EXPECT_FALSE(answer.error.isEmpty());
  EXPECT_FALSE(answer.error.startsWith("ap_err_")) << answer.error.toStdString();  // the network layer's words
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(ApprovalClient, SendsUpToOneByteBelow200MiB) {
  const QString path = fileOf("big.m4a", {});
  server.answer({{200, R"({"link":"L"})"}});
  // The first size is the largest one accepted, the second one byte more. Requests are cleared on
  // each pass, so the refused file must leave the list empty.
  for (const int64_t size : {kMaxApprovalFileBytes, kMaxApprovalFileBytes + 1}) {
    SCOPED_TRACE(size);
    server.clearRequests();
    ASSERT_TRUE(QFile::resize(path, size));  // sparse: it reads as zeros
    QFile file(path);
    // WriteOnly alone would truncate the file and undo the resize; ReadWrite keeps its length.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The five bytes end exactly at the file's size. Without them the content would be all zeros,
    // and a digest could not show that the end came from the right place.
    file.seek(size - 5);
    file.write("tail!");
    file.close();
    const TLVApprovalAnswer answer = upload(path);
    // The number is written out instead of the constant: 200 * 1024 * 1024 - 1 = 209715199. If the
    // constant moved, the accepted size would land in the other branch and fail there.
    if (size == 209'715'199) {
      EXPECT_EQ(answer.error, "");
      ASSERT_EQ(server.requests().size(), 1u);
      EXPECT_EQ(server.requests()[0].length, size);
      EXPECT_EQ(server.requests()[0].sha256, sha256Tool(path));
    } else {
      EXPECT_EQ(answer.error, "ap_err_toobig 200");
      EXPECT_TRUE(server.requests().empty());
    }
  }
  QFile::remove(path);
}

// Values sent unencoded come from a file name and from the service; a line
// break in one would end the header and start another.
TEST_F(ApprovalClient, RefusesUnencodedValuesThatWouldSplitAHeader) {
  struct Case {
    const char* what;
    std::string name;
    QString session;
  };
  // The extension is the text after the last dot, so the first name yields "w", a line break and a
  // whole header line. Each file really exists, so the refusal comes from the header check and not
  // from a failed read.
  const std::vector<Case> cases = {
      {"an extension with a line break", "take.w\r\nX-Evil: 1", ""},
      {"an extension with a space", "take.w av", ""},
      {"a session with a line break", "take.m4a", "s\nX-Evil: 1"},
      {"a session with non-ASCII", "take.m4a", "s\u00e4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TLVApprovalUpload what{"l", "t", c.session, "", 14, false, {}, "stream"};
    EXPECT_EQ(upload(fileOf(c.name, "x"), what).error, "ap_err_header");
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(ApprovalClient, AbortsARequestThatOutlastsItsTimeOutAndGoesOnAfterIt) {
  struct Case {
    const char* what;
    int transferTimeoutMs;
    int waitMs;
  };
  // Each pass sets one limit to 1 second and the other to 300, so only the limit named in the case
  // can end the request.
  for (const Case c : {Case{"the whole wait", 300'000, 1000}, Case{"the transfer time-out", 1000, 300'000}}) {
    SCOPED_TRACE(c.what);
    service.uploadTransferTimeoutMs = c.transferTimeoutMs;
    service.uploadWaitMs = c.waitMs;
    // The first answer is held back for 2 seconds, past the 1 second limit. The second is meant
    // for the upload after the time-out.
    server.answer({{200, R"({"session":"late","link":"LATE"})", 2.0}, {200, R"({"link":"next"})"}});
    LogCapture log;
    const QString path = fileOf("take.m4a", "x");
    // The late answer arrives while this thread still runs its events: it must
    // find nothing to write to.
    const TLVApprovalAnswer answer = onJobThread([&] {
      const TLVApprovalAnswer timedOut = uploadApprovalFile(path, {{}, {}, {}, {}, 14, false, {}, "stream"}, service);
      // The upload gives up after about 1 second and the loop then runs for 2.5 more, until about
      // 3.5. The late answer, due at 2, so falls within the time in which this thread handles
      // events.
      QEventLoop linger;
      QTimer::singleShot(2500, &linger, &QEventLoop::quit);
      linger.exec();
      return timedOut;
    });
    EXPECT_EQ(answer.error, "ap_err_timeout");
    EXPECT_EQ(answer.link, "");
    EXPECT_TRUE(log.has(TALVENLogLevel::error, "Approval: Zeitueberschreitung beim Upload"));
    // The following upload must get its own answer. "LATE" here would mean that a reply of the
    // aborted request had leaked into it.
    EXPECT_EQ(upload(path).link, "next");
  }
}

// Access codes and sessions never reach the log ring (and so no session
// report or debug export); the answer itself keeps them.
TEST_F(ApprovalClient, LogsAnswersWithCodeAndSessionHidden) {
  const QString path = fileOf("take.m4a", "x");
  LogCapture log;
  // The three bodies differ in what the masking must cope with: compact JSON, spaces around the
  // colon with a number as code, and the body of a refused request, which is logged as an error.
  server.answer({{200, R"({"session":"SESS-1","link":"L","code":"SECRET-42"})"},
                 {200, R"({"session": "SESS-2", "code" :987654, "link":"L"})"},
                 {403, R"({"code":"SECRET-43","session":"SESS-3"})"}});
  EXPECT_EQ(upload(path).code, "SECRET-42");
  EXPECT_EQ(upload(path).code, "");
  EXPECT_EQ(upload(path).error, "ap_err_status 403");
  // Only the two values are replaced; names, order and the link stay readable in the log.
  EXPECT_TRUE(log.has(TALVENLogLevel::info, R"(Approval Antwort: {"session":"***","link":"L","code":"***"})"));
  EXPECT_TRUE(log.has(TALVENLogLevel::error, R"(Approval HTTP 403: {"code":"***","session":"***"})"));
  // The common beginnings cover all the numbered codes and sessions at once, and 987654 covers the
  // code that stood without quotes.
  for (const char* secret : {"SECRET", "SESS-", "987654"}) EXPECT_FALSE(log.contains(secret)) << secret;
}

// Inherits the service and the file helper, and adds the brand call, which returns an empty text
// on success and an error key otherwise.
class ApprovalBrand : public ApprovalClient {
 protected:
  QString brand() { return onJobThread([&] { return uploadBrand(service); }); }
};

TEST_F(ApprovalBrand, SendsNothingWithoutABrand) {
  EXPECT_EQ(brand(), "");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(ApprovalBrand, SendsTheTextsAndTheLogoOrAnEmptyBody) {
  const QString logo = fileOf("brand_logo.png", QByteArray("\x89PNG\r\n\x1a\n", 8).repeated(40));
  struct Case {
    const char* what;
    bool logo;
    QString logoPath;
    long long length;
  };
  // The path is set in the first case too, so the flag alone must keep the logo out. A missing
  // file is no error: the texts still go, with an empty body. The real logo has 8 * 40 = 320
  // bytes.
  const std::vector<Case> cases = {
      {"no logo", false, logo, 0},
      {"a logo stored but missing", true, logo + ".gone", 0},
      {"the logo", true, logo, 320},
  };
  const std::vector<std::string> names = {"Content-Type", "X-TLV-Brand-Name", "X-TLV-Brand-Web", "X-TLV-Brand-Mail"};
  service.brand.name = "Ä Studio";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.clearRequests();
    service.brand.logo = c.logo;
    service.brand.logoPath = c.logoPath;
    // A new capture on each pass, so the message found below cannot stem from an earlier case.
    LogCapture log;
    EXPECT_EQ(brand(), "");
    EXPECT_TRUE(log.has(TALVENLogLevel::info, "Brand: Angaben aktualisiert"));
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, "/brand");
    EXPECT_EQ(ourHeaders(seen[0], names), names);
    EXPECT_EQ(seen[0].header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(seen[0].header("X-TLV-Brand-Name"), base64Tool("Ä Studio"));
    EXPECT_EQ(seen[0].header("X-TLV-Brand-Web"), "");
    EXPECT_EQ(seen[0].header("X-TLV-Brand-Mail"), "");
    EXPECT_EQ(seen[0].length, c.length);
    if (c.length) {
      EXPECT_EQ(seen[0].sha256, sha256Tool(logo));
    }
  }

  // The caller gets one fixed key, whatever the service says; the body of the failed answer
  // appears only in the log.
  server.answer({{500, "brand store down"}});
  LogCapture log;
  EXPECT_EQ(brand(), "ap_err_brand");
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "Brand-Upload fehlgeschlagen: brand store down"));
}

}  // namespace

}  // namespace approval_client_test
