// The mailed text report against a golden file, its variations, and the mail
// link with Python's percent-encoding as the judge.
#include "syscheck/check_report_text.h"

#include "app/maker_addresses.h"
#include "core/open_url.h"
#include "core/reveal.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"

#include <QFile>
#include <gtest/gtest.h>

#include <fstream>

namespace check_report_text_test {

namespace {

TALVENCheckResult sampleResult() {
  TALVENCheckResult r;
  r.model = "Board X1";
  r.os = "Debian GNU/Linux 13, Linux 6.18";
  r.cores = 16;
  r.perfCores = 8;
  r.ramGB = 31;
  r.readGBs = 1.234;
  r.feedMS = 812.6;
  r.feedReason = "budget_at_3072";
  r.rtFactor = 0.41234;
  r.maxBlockMS = 7.34;
  r.overruns = 3;
  r.readAccel = false;
  r.readLanes = 8;
  r.corePct = 40;
  // The feed curve and the probe fields are never set, so the golden text stands for a result that
  // has them at their defaults.
  applyCheckVerdict(r, 2176, 2048, 4096);
  return r;
}

TALVENCheckSurvey sampleSurvey() {
  TALVENCheckSurvey s;
  // The ampersand is there for the mail link: left as it is, it would end the subject inside the
  // link.
  s.company = QStringLiteral("Klang & Raum");
  s.contactName = QStringLiteral("Eva Muster");
  s.contact = QStringLiteral("eva@klang.example");
  s.durationMin = QStringLiteral("12");
  s.rig = QStringLiteral("other");  // with no words of its own: the line is the label alone
  s.interface = QStringLiteral("RME Digiface");
  s.storage = QStringLiteral("usb");
  s.useCase = QStringLiteral("post");
  s.timeframe = QStringLiteral("6m");
  return s;
}

// No test here creates this file. The path serves as text in the report and as the argument that
// the reveal hook records.
const std::optional<QString> savedReport = QStringLiteral("/home/eva/Desktop/talven_system_check.json");

QString golden() {
  QFile file(QString::fromStdString(testenv::sourceFile("tests/syscheck/data/check_report_en.txt")));
  // ASSERT_TRUE returns without a value, so a function with a result has to use EXPECT_TRUE. A
  // missing file then gives an empty text, which no report matches.
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return QString::fromUtf8(file.readAll());
}

TEST(CheckReportText, MatchesTheGoldenReport) {
  // A named object, because the lookup answers from the bundle only while it lives; a temporary
  // would have cleared it again before the report is built.
  const testenv::BundleLanguage english(QStringLiteral("en"));
  EXPECT_EQ(checkReportText(sampleResult(), sampleSurvey(), savedReport), golden());
}

// Each case changes the sample and names the one line of the golden report that must change with
// it. The whole report is compared, so a side effect on another line fails too.
TEST(CheckReportText, Variations) {
  const testenv::BundleLanguage english(QStringLiteral("en"));
  const QStringList base = golden().split(u'\n');
  struct Case {
    const char* name;
    std::function<void(TALVENCheckResult&, TALVENCheckSurvey&)> change;
    int line;  // the line that changes, from 0
    QString text;
  };
  const Case cases[] = {
      {"empty company", [](TALVENCheckResult&, TALVENCheckSurvey& s) { s.company.clear(); }, 3,
       QStringLiteral("Company:          unknown")},
      {"acceleration on", [](TALVENCheckResult& r, TALVENCheckSurvey&) { r.readAccel = true; }, 22,
       QStringLiteral("Read acceleration: on")},
      {"rig chosen, own words kept", [](TALVENCheckResult&, TALVENCheckSurvey& s) {
         // These words are left over from an earlier choice: with a listed layout selected, the
         // report must show the layout and not them.
         s.rigOther = QStringLiteral("Dome");
         s.rig = QStringLiteral("7.1.4");
       }, 39, QStringLiteral("Speaker layout:   7.1.4")},
      {"use in own words", [](TALVENCheckResult&, TALVENCheckSurvey& s) {
         s.useCase = QStringLiteral("other");
         s.useCaseOther = QStringLiteral("Planetarium");
       }, 42, QStringLiteral("Primary use:      Planetarium")},
      {"length not a number", [](TALVENCheckResult&, TALVENCheckSurvey& s) { s.durationMin = QStringLiteral("ca. 5"); },
       38, QStringLiteral("Piece length:     ca. 5 min")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh samples for each case keep one change from reaching the next.
    TALVENCheckResult r = sampleResult();
    TALVENCheckSurvey s = sampleSurvey();
    c.change(r, s);
    QStringList expected = base;
    // The first case, for example, puts the line with the unknown company at index 3 and leaves
    // the rest of the golden lines as they are.
    expected[c.line] = c.text;
    EXPECT_EQ(checkReportText(r, s, savedReport).split(u'\n'), expected);
  }
}

TEST(CheckReportText, WithoutASavedReportItEndsAtTheTimeframe) {
  const testenv::BundleLanguage english(QStringLiteral("en"));
  const QString text = checkReportText(sampleResult(), sampleSurvey(), std::nullopt);
  EXPECT_TRUE(text.endsWith(QStringLiteral("\nTimeframe:        Within 6 months\n")));
  // As a prefix of the golden text, the short report shows that a saved file only adds to the end
  // and changes nothing before it.
  EXPECT_TRUE(golden().startsWith(text));
}

TEST(CheckReportText, GermanChangesOnlyStorageUseAndTimeframe) {
  TALVENCheckSurvey survey = sampleSurvey();
  survey.storage = QStringLiteral("net10");  // "USB" reads the same in both languages
  // The lambda ends the life of the English bundle before the German one fills the lookup. In one
  // shared scope the two objects would overlap, and both use the same lookup.
  const QString english = [&survey] {
    const testenv::BundleLanguage language(QStringLiteral("en"));
    return checkReportText(sampleResult(), survey, savedReport);
  }();
  const testenv::BundleLanguage german(QStringLiteral("de"));
  const QStringList de = checkReportText(sampleResult(), survey, savedReport).split(u'\n');
  const QStringList en = english.split(u'\n');
  // The loop below indexes both lists with one counter, so differing lengths must stop the test
  // first.
  ASSERT_EQ(de.size(), en.size());
  QStringList changed;
  for (qsizetype i = 0; i < en.size(); ++i)
    if (de[i] != en[i]) changed << de[i];
  // The labels stay English in a German report; only these three values are translated. The list
  // also fixes their order.
  EXPECT_EQ(changed, (QStringList{QStringLiteral("Storage:          Netzwerk 10 GbE"),
                                  QStringLiteral("Primary use:      Postproduktion"),
                                  QStringLiteral("Timeframe:        In 6 Monaten")}));
}

TEST(CheckReportText, MailLinkEncodesAsPythonQuotes) {
  const testenv::BundleLanguage english(QStringLiteral("en"));
  const QString subject = checkMailSubject(sampleSurvey());
  EXPECT_EQ(subject, QStringLiteral("TALVEN System Check \u2014 Klang & Raum"));
  TALVENCheckSurvey nameless = sampleSurvey();
  nameless.company.clear();
  EXPECT_EQ(checkMailSubject(nameless), QStringLiteral("TALVEN System Check \u2014 unknown"));

  QString body = checkReportText(sampleResult(), sampleSurvey(), savedReport);
  // The added characters include those with a meaning in a link, some that may not stand in one, a
  // letter outside ASCII, a tab and a line break, so the encoding is tried on more than the report
  // holds.
  body += QStringLiteral("?=+%#[]\"<>|\\^`{} é\t\n");
  const std::string folder = testenv::scratchFolder("check_mail");
  // Both files are closed at the end of their statements, so Python reads them complete. Passing
  // the texts in files spares them any quoting in the script.
  std::ofstream(folder + "/subject.txt", std::ios::binary) << subject.toStdString();
  std::ofstream(folder + "/body.txt", std::ios::binary) << body.toStdString();
  std::string expected;
  // quote leaves letters, digits and a few marks alone, and the safe list adds those the link may
  // also keep. The characters ?, &, =, +, % and # are not in it and must be escaped. mid(7) drops
  // the seven characters of the mailto: prefix, which the script prints itself, and the empty end
  // stops print from adding a line break that would spoil the comparison.
  ASSERT_EQ(testenv::runPython("from urllib.parse import quote\n"
                               "s = open('" + folder + "/subject.txt', encoding='utf-8').read()\n"
                               "b = open('" + folder + "/body.txt', encoding='utf-8').read()\n"
                               "safe = \"!$'()*,-./:;@_~\"\n"
                               "print('mailto:" + maker::kMailURL.mid(7).toStdString() +
                               "?subject=' + quote(s, safe=safe) + '&body=' + quote(b, safe=safe), end='')\n",
                               &expected),
            0);
  const QUrl link = checkMailLink(subject, body);
  EXPECT_TRUE(link.isValid());
  // The fully encoded form is compared, since the default form may show some escapes decoded.
  EXPECT_EQ(link.toString(QUrl::FullyEncoded).toStdString(), expected);
  // This checks the judge itself: the ampersand of the company has to arrive as %26.
  EXPECT_NE(expected.find("Klang%20%26%20Raum"), std::string::npos);
}

TEST(CheckReportText, MailRevealsTheSavedReportThenOpensTheLink) {
  const testenv::BundleLanguage english(QStringLiteral("en"));
  QStringList calls;
  // Both hooks only record, so no file manager or mail program starts. They write to one list,
  // which makes the order of the calls visible.
  revealInFinder.fill([&calls](const QString& path) { calls << QStringLiteral("reveal ") + path; });
  openURLHook.fill([&calls](const QUrl& url) { calls << QStringLiteral("open ") + url.scheme(); });

  // Without a result nothing happens, even though a saved report is given.
  mailCheckReport(std::nullopt, sampleSurvey(), savedReport);
  EXPECT_TRUE(calls.isEmpty());
  // Without a saved report there is nothing to reveal, and the mail opens all the same.
  mailCheckReport(sampleResult(), sampleSurvey(), std::nullopt);
  EXPECT_EQ(calls, QStringList{QStringLiteral("open mailto")});
  calls.clear();
  mailCheckReport(sampleResult(), sampleSurvey(), savedReport);
  EXPECT_EQ(calls, (QStringList{QStringLiteral("reveal ") + *savedReport, QStringLiteral("open mailto")}));

  // The hooks refer to the local list, so they must be gone before it is.
  revealInFinder.clear();
  openURLHook.clear();
}

}  // namespace

}  // namespace check_report_text_test
