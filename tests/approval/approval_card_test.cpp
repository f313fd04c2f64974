// The approval pane's result card after real sends to the local HTTPS
// service: the code line and the expiry only when the service gave them; the
// text copy, mail and share hand on (a table: paragraphs, link, code and
// expiry lines, no final line feed); the mail link encoded exactly as
// Python's urllib.parse.quote with the query's safe characters less & + = ?;
// the copy confirmation ending two seconds after each copy (the test's clock);
// Ctrl+C leaving selected text its own copy; the share menu opening each time
// with the text of that moment; and a link that is no web address shown and
// copied but never handed to the desktop.
#include "approval/approval_rules.h"
#include "approval_pane_fixture.h"
#include "export/transform_styles.h"

#include <nlohmann/json.hpp>

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>

#include <fstream>

namespace approval_card_test {

using namespace approvalpane;

namespace {

// Python's quote of each text, with the characters a query allows less & + = ? kept.
QStringList pythonQuoted(const QStringList& texts) {
  // The texts travel in a JSON file, so quotes, line feeds and non-ASCII letters reach Python
  // unchanged and need no escaping in the script.
  const std::string file = testenv::scratchFolder("approval_card") + "/texts.json";
  nlohmann::json list = nlohmann::json::array();
  for (const QString& text : texts) list.push_back(text.toStdString());
  // The stream is a temporary that ends with this statement, which writes the file out and closes
  // it before Python opens it.
  std::ofstream(file, std::ios::trunc) << list.dump();
  std::string out;
  // An ASSERT cannot be used in a function that returns a value. After a failure here the list may
  // be short, so callers compare its size before indexing.
  EXPECT_EQ(testenv::runPython("import json, urllib.parse\n"
                               "for s in json.load(open('" + file + "', encoding='utf-8')):\n"
                               "    print(urllib.parse.quote(s, safe=\"!$'()*,-./:;@_~\"))\n",
                               &out),
            0);
  // One line for each text, because a line feed inside a text comes out as %0A. An empty text
  // would be dropped here and shift the ones after it, so callers pass none.
  return QString::fromStdString(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// An empty code or expiry means that the service gave none. The strings are read as Latin-1, which
// is enough for the plain ASCII used here.
TLVApprovalResult result(const char* link, const char* code = "", const char* expires = "") {
  TLVApprovalResult r;
  r.link = QLatin1String(link);
  r.code = QLatin1String(code);
  r.expires = QLatin1String(expires);
  r.uploaded = 1;
  return r;
}

}  // namespace

TEST(ApprovalShareText, ParagraphsThenTheLinkThenCodeAndExpiryLines) {
  testenv::BundleLanguage language{QStringLiteral("en")};
  // The expected lines come from the same language texts as the code under test, so rewording a
  // translation does not break the table.
  const QString code = talvenLocalizedFormat(QStringLiteral("ap_code_is"), {QStringLiteral("4711")});
  const QString expires = talvenLocalizedFormat(QStringLiteral("ap_expires"), {QStringLiteral("2027-01-31")});
  const struct {
    const char* what;
    const char* title;
    const char* note;
    TLVApprovalResult result;
    QString expected;
  } cases[] = {
      {"no code, no expiry", "Album", "Please listen", result("https://r.example/a"),
       QStringLiteral("Album\n\nPlease listen\n\nhttps://r.example/a")},
      {"empty title and note: the link alone", "", "", result("https://r.example/a"),
       QStringLiteral("https://r.example/a")},
      {"code and expiry lines", "", "", result("https://r.example/a", "4711", "2027-01-31"),
       QStringLiteral("https://r.example/a\n") + code + QLatin1Char('\n') + expires},
      {"a title and a code", "Album", "", result("https://r.example/a", "4711"),
       QStringLiteral("Album\n\nhttps://r.example/a\n") + code},
      {"a note and an expiry", "", "Two\nlines", result("https://r.example/a", "", "2027-01-31"),
       QStringLiteral("Two\nlines\n\nhttps://r.example/a\n") + expires},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Empty parts leave no blank lines behind: without a title and note the text starts at the
    // link. A blank line separates title, note and link, a single line feed separates link, code
    // and expiry, and line feeds inside the note are kept.
    EXPECT_EQ(shareText(QLatin1String(c.title), QLatin1String(c.note), c.result), c.expected);
  }
  // Without a title the subject is a general one; with a title it is a different text that
  // contains it.
  EXPECT_EQ(approvalMailSubject(QString()), talvenLocalized(QStringLiteral("ap_mail_subject")));
  EXPECT_EQ(approvalMailSubject(QStringLiteral("Album")),
            talvenLocalizedFormat(QStringLiteral("ap_mail_subject_t"), {QStringLiteral("Album")}));
}

TEST(ApprovalShareText, TheMailLinkIsEncodedAsPythonsQuote) {
  const QStringList texts = {QStringLiteral("Mix & Master + Stems = done? yes"),
                             QStringLiteral("Line one\nLine two\n\nhttps://r.example/a?x=1&y=2#top"),
                             QString::fromUtf8("Grüße 100% – \"quoted\" <tag> [x] {y} |\\^`"),
                             QStringLiteral("safe !$'()*,-./:;@_~ kept")};
  const QStringList quoted = pythonQuoted(texts);
  ASSERT_EQ(quoted.size(), texts.size());
  // Checks the yardstick itself: Python must really have escaped these characters, and written the
  // space as %20 and not as a plus sign.
  EXPECT_TRUE(quoted[0].contains(QStringLiteral("%26")) && quoted[0].contains(QStringLiteral("%2B")) &&
              quoted[0].contains(QStringLiteral("%3D")) && quoted[0].contains(QStringLiteral("%3F")) &&
              quoted[0].contains(QStringLiteral("%20")));
  for (int i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i].toStdString());
    // Pairs each text with the next one, and the last with the first, so each of the four serves
    // once as subject and once as body.
    const std::optional<QUrl> link = approvalMailLink(texts[i], texts[(i + 1) % texts.size()]);
    ASSERT_TRUE(link);
    // Compared in encoded form, since the readable form of a QUrl may decode characters and hide a
    // difference. The plain & before body separates the two fields, so an & inside a text has to
    // arrive as %26 or it would end the subject early.
    EXPECT_EQ(QString::fromLatin1(link->toEncoded()),
              QStringLiteral("mailto:?subject=") + quoted[i] + QStringLiteral("&body=") + quoted[(i + 1) % texts.size()]);
  }
  // A line feed becomes %0A alone, with no carriage return in front of it.
  EXPECT_TRUE(quoted[1].contains(QStringLiteral("%0A")));
}

// The scheme is compared without regard to case. An address without a scheme is refused just like
// one without a host, so "review.example/a" is not completed to a web address.
TEST(ApprovalLinks, OnlyWebAddressesWithAHostGoToTheDesktop) {
  const struct {
    const char* link;
    bool opens;
  } cases[] = {{"https://review.example/a", true}, {"http://review.example/a", true}, {"HTTPS://Review.example", true},
               {"file:///etc/passwd", false},       {"x-handler://run?cmd=1", false}, {"javascript:alert(1)", false},
               {"https:///no-host", false},         {"review.example/a", false},       {"", false}};
  for (const auto& c : cases) EXPECT_EQ(approvalOpenableLink(QLatin1String(c.link)).has_value(), c.opens) << c.link;
}

// A pane that sent one version and shows the service's answer.
class ApprovalCard : public ::testing::Test {
 protected:
  // The cancel flag is a global, so it is lowered for whatever test runs next.
  void TearDown() override { jobCancelRequested = false; }

  // Sends one version with this title and note; the service answers with the link, code and expiry.
  std::unique_ptr<Pane> sent(const std::string& link, const std::string& code = "", const std::string& expires = "",
                             const QString& title = QStringLiteral("Mix & Master + Stems = ?"),
                             const QString& note = QStringLiteral("Line one\nLine two")) {
    // The pane keeps using the fixture's server, which outlives it because tests hold their panes
    // in local variables.
    auto pane = std::make_unique<Pane>(&server);
    pane->drop({wavFile(freshFolder("card") + "/Version.wav")});
    pane->type(pane->part<QLineEdit>(QStringLiteral("ap_f_title")), title);
    pane->typeLines(pane->part<QPlainTextEdit>(QStringLiteral("ap_f_note")), note);
    // The answer has to be in place before the send starts, as sendAndWait() returns only after
    // the exchange is over.
    server.answer({{200, okAnswer(link, code, expires)}});
    pane->sendAndWait();
    return pane;
  }

  approvaltest::TestService server;
};

TEST_F(ApprovalCard, TheCodeLineAndTheExpiryShowOnlyWhenTheServiceGaveThem) {
  {
    // This pane ends with its block, so the second send starts from a new pane and cannot inherit
    // a code line from the first.
    auto pane = sent("https://review.example/plain");
    ApprovalResultCard* card = pane->card();
    ASSERT_TRUE(card->isVisible());
    // The parts exist even without a code or expiry and are merely hidden, so they can be looked
    // up here.
    EXPECT_FALSE(pane->part(QStringLiteral("codeLine"))->isVisible());
    EXPECT_FALSE(pane->part(QStringLiteral("ap_expires"))->isVisible());
    EXPECT_EQ(pane->part<QLabel>(QStringLiteral("ap_ready"))->text(), talvenLocalizedFormat(QStringLiteral("ap_ready"), {1}));
    // The label may shorten the link in the middle to fit its width, so the check asks for the
    // full text and not for the drawn one.
    EXPECT_EQ(pane->part<MiddleElidedLabel>(QStringLiteral("link"))->fullText(), "https://review.example/plain");
    EXPECT_EQ(pane->model->shareText(),
              QStringLiteral("Mix & Master + Stems = ?\n\nLine one\nLine two\n\nhttps://review.example/plain"));
  }
  auto pane = sent("https://review.example/coded", "4711", "2027-01-31T12:00:00Z");
  EXPECT_TRUE(pane->part(QStringLiteral("codeLine"))->isVisible());
  EXPECT_EQ(pane->part<QLabel>(QStringLiteral("ap_code_is"))->text(),
            talvenLocalizedFormat(QStringLiteral("ap_code_is"), {QStringLiteral("4711")}));
  // The expiry appears exactly as the service wrote it, with time and zone, and is not turned into
  // a local date.
  EXPECT_EQ(pane->part<QLabel>(QStringLiteral("ap_expires"))->text(),
            talvenLocalizedFormat(QStringLiteral("ap_expires"), {QStringLiteral("2027-01-31T12:00:00Z")}));
  EXPECT_TRUE(pane->part(QStringLiteral("ap_expires"))->isVisible());
}

TEST_F(ApprovalCard, CopyConfirmsUntilTwoSecondsAfterEachCopyAndCtrlCLeavesSelectionsAlone) {
  auto pane = sent("https://review.example/copy", "4711");
  QPushButton* copy = pane->part<QPushButton>(QStringLiteral("copy"));
  EXPECT_EQ(copy->text(), text("ap_copy"));
  pane->click(copy);
  // The fixture collects what would go to the clipboard, so the number of copies tells whether a
  // key or click really copied.
  ASSERT_EQ(pane->copies.size(), 1);
  EXPECT_EQ(pane->copies[0], pane->model->shareText());
  EXPECT_EQ(copy->text(), text("ap_copied"));
  pane->clock.advance(1000);
  // A second copy a second later, by key, with the focus in a field that selects nothing.
  auto* title = pane->part<QLineEdit>(QStringLiteral("ap_f_title"));
  pane->focus(title);
  // With text selected, Ctrl+C would belong to the field, and the pane would not copy its own
  // text.
  title->deselect();
  QTest::keyClick(title, Qt::Key_C, Qt::ControlModifier);
  ASSERT_EQ(pane->copies.size(), 2);
  EXPECT_EQ(copy->text(), text("ap_copied"));
  // The clock now stands at 1999 ms, with the copies made at 0 and 1000, so the confirmation is
  // still up.
  pane->clock.advance(999);
  EXPECT_EQ(copy->text(), text("ap_copied"));
  pane->clock.advance(1);  // two seconds after the first copy
  // At 2000 ms the first copy's time is over and the label goes back, although the second copy is
  // only one second old. A repeated copy does not prolong the confirmation.
  EXPECT_EQ(copy->text(), text("ap_copy"));
  // At 3000 ms the second copy's time ends too, and this must leave the label as it is.
  pane->clock.advance(1000);
  EXPECT_EQ(copy->text(), text("ap_copy"));

  // Selected text in a field keeps Ctrl+C for itself.
  QTest::keyClick(title, Qt::Key_A, Qt::ControlModifier);
  ASSERT_TRUE(title->hasSelectedText());
  QTest::keyClick(title, Qt::Key_C, Qt::ControlModifier);
  // Still two: the field handled the key itself and the pane made no copy.
  EXPECT_EQ(pane->copies.size(), 2);
}

TEST_F(ApprovalCard, ShareOpensTheMenuEachTimeWithTheTextOfThatMoment) {
  auto pane = sent("https://review.example/share");
  ApprovalResultCard* card = pane->card();
  const QString first = pane->model->shareText();
  pane->click(pane->part<QPushButton>(QStringLiteral("share")));
  // The menu opens from the event loop and not within the click, and shareMenu() may be null until
  // then, so both are polled for up to five seconds.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return card->shareMenu() && card->shareMenu()->isVisible(); }, 5000));
  // The menu carries the text it was opened with as a property, which makes an outdated text
  // detectable.
  EXPECT_EQ(card->shareMenu()->property("items").toStringList(), QStringList{first});
  // The model's list is empty again once the menu is up. The items are a request that the card
  // takes over, not a lasting state.
  EXPECT_TRUE(pane->model->shareItems().isEmpty());
  QStringList entries;
  for (QAction* action : card->shareMenu()->actions()) entries << action->text();
  // Pins the order as well, which the indices below rely on: 0 copies and 2 opens the link.
  EXPECT_EQ(entries, (QStringList{text("ap_copy"), text("ap_mail"), text("ap_open")}));
  // Closed here so that the next wait can only be met by a menu that opened again.
  card->shareMenu()->close();

  // The note changes, and Ctrl+Shift+S shares again with the new text.
  auto* note = pane->part<QPlainTextEdit>(QStringLiteral("ap_f_note"));
  pane->focus(note);
  QTest::keyClicks(note, QStringLiteral(" and three"));
  const QString second = pane->model->shareText();
  // Were both texts the same, the check on the second menu could not tell a new text from the old
  // one.
  ASSERT_NE(second, first);
  QTest::keyClick(note, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return card->shareMenu() && card->shareMenu()->isVisible(); }, 5000));
  EXPECT_EQ(card->shareMenu()->property("items").toStringList(), QStringList{second});
  card->shareMenu()->actions()[0]->trigger();
  ASSERT_FALSE(pane->copies.isEmpty());
  // The menu's copy entry hands on the same text as the menu shows, including the words just
  // typed.
  EXPECT_EQ(pane->copies.last(), second);
  pane->focus(note);
  QTest::keyClick(note, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return card->shareMenu() && card->shareMenu()->isVisible(); }, 5000));
  card->shareMenu()->actions()[2]->trigger();
  ASSERT_EQ(pane->opened.size(), 1);
  // Open passes on the bare link, not the whole share text.
  EXPECT_EQ(pane->opened[0], QUrl(QStringLiteral("https://review.example/share")));
}

TEST_F(ApprovalCard, MailAndOpenHandTheLinkToTheDesktop) {
  auto pane = sent("https://review.example/mail", "4711", "2027-01-31");
  pane->click(pane->part<QPushButton>(QStringLiteral("mail")));
  ASSERT_EQ(pane->opened.size(), 1);
  // Rebuilds the expected subject and body from the title and the model's text, so this follows
  // the whole way from the mail button to the encoded address.
  const QStringList quoted = pythonQuoted(
      {talvenLocalizedFormat(QStringLiteral("ap_mail_subject_t"), {QStringLiteral("Mix & Master + Stems = ?")}),
       pane->model->shareText()});
  ASSERT_EQ(quoted.size(), 2);
  EXPECT_EQ(QString::fromLatin1(pane->opened[0].toEncoded()),
            QStringLiteral("mailto:?subject=") + quoted[0] + QStringLiteral("&body=") + quoted[1]);
  // The title holds the characters that would break a query. Left as they are, the & would cut the
  // subject short, and a mail program could read the + as a space.
  EXPECT_TRUE(quoted[0].contains(QStringLiteral("%26%20Master%20%2B%20Stems%20%3D%20%3F")));
  pane->click(pane->button("ap_open"));
  ASSERT_EQ(pane->opened.size(), 2);
  EXPECT_EQ(pane->opened[1], QUrl(QStringLiteral("https://review.example/mail")));
}

TEST_F(ApprovalCard, WithoutTitleAndNoteTheTextIsTheLinkAndTheSubjectTheGeneralOne) {
  // The empty strings replace the default title and note of sent(), which would otherwise be
  // filled in.
  auto pane = sent("https://review.example/bare", "", "", QString(), QString());
  EXPECT_EQ(pane->model->title(), "");
  EXPECT_EQ(pane->model->shareText(), "https://review.example/bare");
  pane->click(pane->part<QPushButton>(QStringLiteral("mail")));
  ASSERT_EQ(pane->opened.size(), 1);
  // The general subject is used here, as there is no title to put into the other one.
  const QStringList quoted = pythonQuoted({text("ap_mail_subject"), QStringLiteral("https://review.example/bare")});
  ASSERT_EQ(quoted.size(), 2);
  EXPECT_EQ(QString::fromLatin1(pane->opened[0].toEncoded()),
            QStringLiteral("mailto:?subject=") + quoted[0] + QStringLiteral("&body=") + quoted[1]);
}

TEST_F(ApprovalCard, ALinkThatIsNoWebAddressIsShownAndCopiedButNeverOpened) {
  for (const char* link : {"file:///etc/passwd", "x-handler://run"}) {
    SCOPED_TRACE(link);
    // The send itself succeeds with such a link. The restriction applies to what the card and the
    // model do with it afterwards.
    auto pane = sent(link);
    ApprovalResultCard* card = pane->card();
    ASSERT_TRUE(card->isVisible());
    EXPECT_EQ(pane->part<MiddleElidedLabel>(QStringLiteral("link"))->fullText(), link);
    // These actions are switched off because each of them would pass the link on. Copy stays
    // available, as it merely places text on the clipboard.
    for (const char* name : {"mail", "share"}) EXPECT_FALSE(pane->part<QPushButton>(QLatin1String(name))->isEnabled());
    EXPECT_FALSE(pane->button("ap_open")->isEnabled());
    auto* title = pane->part<QLineEdit>(QStringLiteral("ap_f_title"));
    pane->focus(title);
    title->deselect();
    // The shortcut and the three direct calls below go round the disabled buttons, so the model
    // has to refuse by itself.
    QTest::keyClick(title, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    pane->model->openLink();
    pane->model->mailLink();
    pane->model->shareLink();
    // Gives a menu that was put off to the event loop the chance to appear, since without this the
    // check for its absence would prove little.
    QCoreApplication::processEvents();
    EXPECT_TRUE(pane->opened.isEmpty());
    EXPECT_FALSE(card->shareMenu());
    pane->click(pane->part<QPushButton>(QStringLiteral("copy")));
    ASSERT_EQ(pane->copies.size(), 1);
    // Title and note come first and there is no code or expiry, so the text has to end with the
    // link.
    EXPECT_TRUE(pane->copies[0].endsWith(QLatin1String(link)));
  }
}

}  // namespace approval_card_test
