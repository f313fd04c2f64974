// The approval pane driven as a user drives it: drops of real files and
// folders, the open panel, typing, clicks and keys. Which dropped files become
// rows (the nine extensions in any case, no folders, at most eight, once
// each, in file-name order), the panel's own order, the title taken from the
// first row but never over a typed one, the size cell, the metadata and
// download warning, what the two clears keep, and Delete, Backspace and the
// remove button. Then sends to the local HTTPS service: the edited label is
// what the service gets, send stays off while a job runs, a clear during the
// job still gets the outcome's rows, the error line and the rows' error
// symbols in "warn" or a theme's "fail", and adding files hides the outcome.
#include "app/job_bar.h"
#include "approval/approval_rules.h"
#include "approval_pane_fixture.h"
#include "export/transform_styles.h"
#include "tools/common/severity.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>

namespace approval_pane_test {

using namespace approvalpane;

namespace {

std::vector<std::string> inFolder(const std::string& folder, const std::vector<std::string>& names, int bytes = 16) {
  std::vector<std::string> paths;
  for (const std::string& name : names) paths.push_back(bytesFile(folder + "/" + name, bytes));
  return paths;
}

QColor symbolColour(QWidget* symbol) {
  const QImage image = static_cast<QLabel*>(symbol)->pixmap().toImage();
  // The most opaque pixel carries the symbol's colour.
  QColor best(Qt::transparent);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y).alpha() > best.alpha()) best = image.pixelColor(x, y);
  best.setAlpha(255);
  return best;
}

}  // namespace

TEST(ApprovalPane, ADropTakesTheNineExtensionsInNameOrderUpToEightRowsOnceEach) {
  Pane pane;
  const std::string at = freshFolder("drops");
  QDir().mkpath(QString::fromStdString(at + "/Folder.wav"));
  // Ten the drop takes, given out of order, and three it refuses.
  const std::vector<std::string> taken = inFolder(at, {"j.mp3", "b.wave", "i.m4a", "a.WAV", "h.flac", "c.aif",
                                                       "g.caf", "d.aiff", "e.aifc", "f.Wav"});
  std::vector<std::string> dropped = taken;
  for (const std::string& refused : inFolder(at, {"0.ogg", "1.aac"})) dropped.push_back(refused);
  dropped.push_back(at + "/Folder.wav");

  EXPECT_TRUE(pane.part(QStringLiteral("dropZone"))->isVisible());
  pane.drop(dropped);
  const std::vector<std::string> firstEight = {"a", "b", "c", "d", "e", "f", "g", "h"};
  EXPECT_EQ(pane.labels(), firstEight);
  EXPECT_FALSE(pane.part(QStringLiteral("dropZone"))->isVisible());
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("ap_counts"))->text(),
            talvenLocalizedFormat(QStringLiteral("ap_counts"), {8}));
  EXPECT_EQ(pane.cell<MiddleElidedLabel>(0, "file")->fullText(), "a.WAV");
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane.cell(0, "file")->text() == "a.WAV"; }, 5000));

  // More onto eight rows adds nothing.
  pane.drop(inFolder(at, {"0.wav"}));
  EXPECT_EQ(pane.labels(), firstEight);

  // Onto a cleared pane: the same file twice is one row, and a drop of refused items alone adds none.
  pane.click(pane.button("cc_clear"));
  EXPECT_TRUE(pane.labels().empty());
  pane.drop({taken[3], taken[3]});
  pane.drop({taken[3]});
  EXPECT_EQ(pane.labels(), std::vector<std::string>{"a"});
  pane.drop({at + "/0.ogg", at + "/1.aac", at + "/Folder.wav"});
  EXPECT_EQ(pane.labels(), std::vector<std::string>{"a"});
}

TEST(ApprovalPane, TheOpenPanelAddsAnyAudioTypeInItsOwnOrder) {
  Pane pane;
  const std::string at = freshFolder("panel");
  const std::vector<std::string> picked = inFolder(at, {"zeta.ogg", "alpha.aac", "mid.wav"});
  pane.script.multiFileAnswers.push_back(
      {QString::fromStdString(picked[0]), QString::fromStdString(picked[1]), QString::fromStdString(picked[2])});
  pane.click(pane.part<QPushButton>(QStringLiteral("pick")));
  EXPECT_EQ(pane.labels(), (std::vector<std::string>{"zeta", "alpha", "mid"}));
  ASSERT_EQ(pane.script.openPanelsShown.size(), 1u);
  EXPECT_TRUE(pane.script.openPanelsShown[0].nameFilters.join(' ').contains("*.ogg"));
  // A cancelled panel adds nothing; the send bar's pick opens the same panel.
  pane.script.multiFileAnswers.push_back({});
  pane.click(pane.button("ap_pick"));
  EXPECT_EQ(pane.labels().size(), 3u);
}

TEST(ApprovalPane, TheTitleComesFromTheFirstRowButNeverOverATypedOne) {
  Pane pane;
  const std::string at = freshFolder("title");
  const std::vector<std::string> files = inFolder(at, {"First Mix.wav", "Second.wav", "Third.wav"});
  auto* title = pane.part<QLineEdit>(QStringLiteral("ap_f_title"));
  pane.drop({files[0]});
  EXPECT_EQ(title->text(), "First Mix");
  pane.type(title, QStringLiteral("Album review"));
  EXPECT_EQ(pane.model->title(), "Album review");
  pane.drop({files[1]});
  EXPECT_EQ(title->text(), "Album review");
  // Emptied by the user, the title is taken again from the first row at the next adding.
  pane.type(title, QString());
  EXPECT_EQ(pane.model->title(), "");
  pane.drop({files[2]});
  EXPECT_EQ(title->text(), "First Mix");
}

TEST(ApprovalPane, TheSizeCellShowsKilobytesMegabytesOrADash) {
  const struct {
    int64_t bytes;
    const char* shown;
  } cases[] = {{0, "\u2014"},    {-1, "\u2014"},          {1000, "1 KB"},         {1536, "2 KB"},
               {1048575, "1024 KB"}, {1048576, "1.0 MB"}, {1572864, "1.5 MB"}, {209715200, "200.0 MB"}};
  for (const auto& c : cases) EXPECT_EQ(sizeText(c.bytes), QString::fromUtf8(c.shown)) << c.bytes;

  Pane pane;
  const std::string at = freshFolder("sizes");
  const std::string kilobyte = bytesFile(at + "/a.wav", 1000);
  pane.script.multiFileAnswers.push_back({QString::fromStdString(kilobyte), QString::fromStdString(at + "/gone.wav")});
  pane.click(pane.part<QPushButton>(QStringLiteral("pick")));
  ASSERT_EQ(pane.list()->count(), 2);
  EXPECT_EQ(pane.cell(0, "size")->text(), "1 KB");
  EXPECT_EQ(pane.cell(1, "size")->text(), QString::fromUtf8("\u2014"));  // a file whose size cannot be read
  EXPECT_EQ(pane.model->tracks()[1].seconds, 0);                          // nor opened as audio
  EXPECT_EQ(pane.cell(0, "status")->property("symbol").toString(), "circle.dotted");
}

TEST(ApprovalPane, TheDownloadWarningAndWhatTheClearsKeep) {
  Pane pane;
  const std::string at = freshFolder("clears");
  pane.drop(inFolder(at, {"Mix.wav"}));
  const char* fields[] = {"ap_m_artist", "ap_m_contact", "ap_m_bpm", "ap_m_key", "ap_m_genre", "ap_m_isrc"};
  for (const char* field : fields) pane.type(pane.part<QLineEdit>(QLatin1String(field)), QLatin1String(field) + QStringLiteral("!"));
  EXPECT_EQ(pane.model->meta().isrc, "ap_m_isrc!");
  auto* warning = pane.part(QStringLiteral("downloadWarning"));
  EXPECT_FALSE(warning->isVisible());
  auto* download = pane.part<QCheckBox>(QStringLiteral("ap_m_dl_on"));
  pane.click(download);
  EXPECT_TRUE(pane.model->meta().allowDownload);
  EXPECT_TRUE(warning->isVisible());

  // Clearing the metadata empties the six texts; the download box stays on.
  pane.click(pane.button("ap_m_clear"));
  for (const char* field : fields) EXPECT_TRUE(pane.part<QLineEdit>(QLatin1String(field))->text().isEmpty()) << field;
  EXPECT_TRUE(download->isChecked());
  EXPECT_TRUE(warning->isVisible());

  // Clearing all keeps lifetime, code wish and metadata, and empties rows, title and note.
  pane.type(pane.part<QLineEdit>(QStringLiteral("ap_m_artist")), QStringLiteral("Artist"));
  auto* days = pane.part<QComboBox>(QStringLiteral("ap_f_days"));
  EXPECT_EQ(days->currentText(), text("ap_d_14"));
  pane.focus(days);
  QTest::keyClick(days, Qt::Key_Down);
  EXPECT_EQ(pane.model->days(), 30);
  pane.click(pane.part<QCheckBox>(QStringLiteral("ap_want_code")));
  auto* note = pane.part<QPlainTextEdit>(QStringLiteral("ap_f_note"));
  pane.focus(note);
  QTest::keyClicks(note, QStringLiteral("Listen on headphones"));
  EXPECT_EQ(pane.model->note(), "Listen on headphones");
  pane.click(pane.button("cc_clear"));
  EXPECT_TRUE(pane.model->tracks().empty());
  EXPECT_TRUE(pane.model->title().isEmpty());
  EXPECT_TRUE(note->toPlainText().isEmpty());
  EXPECT_EQ(pane.model->days(), 30);
  EXPECT_TRUE(pane.model->wantCode());
  EXPECT_EQ(pane.model->meta().artist, "Artist");
  EXPECT_TRUE(pane.model->meta().allowDownload);
  // Back with a row, the settings show what was kept.
  pane.drop(inFolder(at, {"Again.wav"}));
  EXPECT_EQ(days->currentText(), text("ap_d_30"));
  EXPECT_TRUE(pane.part<QCheckBox>(QStringLiteral("ap_want_code"))->isChecked());
  EXPECT_EQ(pane.part<QLineEdit>(QStringLiteral("ap_m_artist"))->text(), "Artist");
}

TEST(ApprovalPane, TheNoteGrowsFromTwoToThreeLines) {
  Pane pane;
  pane.drop(inFolder(freshFolder("note"), {"Mix.wav"}));
  auto* note = pane.part<QPlainTextEdit>(QStringLiteral("ap_f_note"));
  const int two = note->height();
  pane.focus(note);
  QTest::keyClicks(note, QStringLiteral("one"));
  QTest::keyClick(note, Qt::Key_Return);
  QTest::keyClicks(note, QStringLiteral("two"));
  ASSERT_TRUE(testenv::processEventsUntil([&] { return note->height() == two; }, 2000));
  QTest::keyClick(note, Qt::Key_Return);
  QTest::keyClicks(note, QStringLiteral("three"));
  ASSERT_TRUE(testenv::processEventsUntil([&] { return note->height() > two; }, 5000));
  const int three = note->height();
  QTest::keyClick(note, Qt::Key_Return);
  QTest::keyClicks(note, QStringLiteral("four"));
  QCoreApplication::processEvents();
  EXPECT_EQ(note->height(), three);
  EXPECT_EQ(pane.model->note(), "one\ntwo\nthree\nfour");
}

TEST(ApprovalPane, DeleteBackspaceAndTheRemoveButtonTakeRowsOut) {
  Pane pane;
  pane.drop(inFolder(freshFolder("delete"), {"a.wav", "b.wav", "c.wav", "d.wav"}));
  QListWidget* list = pane.list();
  const auto select = [&](int i) {
    const QRect at = list->visualItemRect(list->item(i));
    // The file cell's middle: a click there selects the row.
    QWidget* file = pane.cell(i, "file");
    QTest::mouseClick(file, Qt::LeftButton, Qt::NoModifier, file->rect().center());
    if (!list->item(i)->isSelected()) QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at.center());
    ASSERT_TRUE(list->item(i)->isSelected());
    pane.focus(list);
  };
  select(1);
  ASSERT_EQ(pane.model->sel(), pane.model->tracks()[1].id);
  QTest::keyClick(list, Qt::Key_Delete);
  EXPECT_EQ(pane.labels(), (std::vector<std::string>{"a", "c", "d"}));
  EXPECT_FALSE(pane.model->sel().has_value());
  // Without a selection the key does nothing.
  QTest::keyClick(list, Qt::Key_Delete);
  EXPECT_EQ(pane.labels().size(), 3u);
  select(2);
  QTest::keyClick(list, Qt::Key_Backspace);
  EXPECT_EQ(pane.labels(), (std::vector<std::string>{"a", "c"}));
  pane.click(pane.cell<QToolButton>(0, "remove"));
  EXPECT_EQ(pane.labels(), std::vector<std::string>{"c"});
  EXPECT_EQ(pane.cell<QToolButton>(0, "remove")->toolTip(), text("ap_remove"));
  pane.click(pane.cell<QToolButton>(0, "remove"));
  EXPECT_TRUE(pane.part(QStringLiteral("dropZone"))->isVisible());
  EXPECT_FALSE(pane.button("ap_send")->isEnabled());
  EXPECT_FALSE(pane.button("cc_clear")->isEnabled());
  EXPECT_TRUE(pane.button("ap_pick")->isEnabled());
}

// Sends to the local service: what reaches it, the job's states and its outcome.
class ApprovalPaneSend : public ::testing::Test {
 protected:
  void TearDown() override { jobCancelRequested = false; }
  approvaltest::TestService server;
};

TEST_F(ApprovalPaneSend, TheEditedLabelReachesTheServiceAndSendIsOffWhileTheJobRuns) {
  Pane pane(&server);
  const std::string at = freshFolder("send");
  pane.drop({wavFile(at + "/Take 1.wav"), wavFile(at + "/Take 2.wav")});
  pane.type(pane.cell<QLineEdit>(0, "label"), QStringLiteral("Mix A (loud)"));
  EXPECT_EQ(pane.model->tracks()[0].label, "Mix A (loud)");
  // The first answer waits, so the running state can be seen.
  server.answer({{200, okAnswer("https://review.example/x"), 1.5}, {200, okAnswer("https://review.example/x")}});
  EXPECT_TRUE(pane.button("ap_send")->isEnabled());
  pane.focus(pane.part<QLineEdit>(QStringLiteral("ap_f_title")));
  QTest::keyClick(pane.part<QLineEdit>(QStringLiteral("ap_f_title")), Qt::Key_E, Qt::ControlModifier);
  ASSERT_FALSE(pane.model->busy().isEmpty());
  EXPECT_FALSE(pane.button("ap_send")->isEnabled());
  auto* jobBar = pane.view->findChild<TALVENJobBar*>();
  ASSERT_TRUE(jobBar);
  EXPECT_TRUE(jobBar->isVisible());
  // Another Ctrl+E while running starts nothing.
  QTest::keyClick(pane.part<QLineEdit>(QStringLiteral("ap_f_title")), Qt::Key_E, Qt::ControlModifier);
  EXPECT_TRUE(pane.button("cc_clear")->isEnabled());
  EXPECT_TRUE(pane.button("ap_pick")->isEnabled());
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane.model->result().ok(); }, 180000));

  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].header("X-TLV-Label"), QByteArray("Mix A (loud)").toBase64().toStdString());
  EXPECT_EQ(seen[1].header("X-TLV-Label"), QByteArray("Take 2").toBase64().toStdString());
  EXPECT_EQ(seen[0].header("X-TLV-Title"), QByteArray("Take 1").toBase64().toStdString());
  EXPECT_EQ(seen[0].header("X-TLV-Days"), "14");
  for (int i = 0; i < 2; ++i) EXPECT_EQ(pane.cell(i, "status")->property("symbol").toString(), "checkmark.circle.fill");
  EXPECT_TRUE(pane.card()->isVisible());
  EXPECT_TRUE(pane.button("ap_send")->isEnabled());
}

TEST_F(ApprovalPaneSend, AClearDuringTheJobHidesItsBarButTheOutcomeStillReplacesTheRows) {
  Pane pane(&server);
  const std::string at = freshFolder("clear_running");
  pane.drop({wavFile(at + "/One.wav"), wavFile(at + "/Two.wav")});
  server.answer({{200, okAnswer("https://review.example/y"), 3}, {200, okAnswer("https://review.example/y")}});
  pane.click(pane.button("ap_send"));
  // Held in the first upload, so no report comes between the clear and the checks.
  const QString uploading = talvenLocalizedFormat(QStringLiteral("ap_p_uploading"), {QStringLiteral("One")});
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane.model->busy() == uploading; }, 180000));
  pane.click(pane.button("cc_clear"));
  EXPECT_TRUE(pane.model->busy().isEmpty());
  EXPECT_FALSE(pane.view->findChild<TALVENJobBar*>()->isVisible());
  EXPECT_TRUE(pane.labels().empty());
  EXPECT_TRUE(pane.part(QStringLiteral("dropZone"))->isVisible());
  // A row added meanwhile goes when the outcome arrives.
  pane.drop({wavFile(at + "/Three.wav")});
  ASSERT_TRUE(testenv::processEventsUntil([&] { return pane.model->result().ok(); }, 180000));
  EXPECT_EQ(pane.labels(), (std::vector<std::string>{"One", "Two"}));
  EXPECT_TRUE(pane.card()->isVisible());
  EXPECT_TRUE(pane.model->busy().isEmpty());
}

TEST_F(ApprovalPaneSend, FailuresShowInWarnOrTheThemesFailAndAddingFilesHidesThem) {
  Pane pane(&server);
  const std::string at = freshFolder("failure");
  const std::string readable = wavFile(at + "/Good.wav");
  pane.drop({readable, bytesFile(at + "/Broken.wav")});
  server.answer({{200, okAnswer("https://review.example/z")}});
  pane.sendAndWait();
  // The broken file is the row's error; the good one went, so the card shows.
  ASSERT_TRUE(pane.model->result().ok());
  QWidget* broken = pane.cell(0, "status");
  EXPECT_EQ(pane.labels(), (std::vector<std::string>{"Broken", "Good"}));
  EXPECT_EQ(broken->property("symbol").toString(), "xmark.octagon.fill");
  EXPECT_EQ(broken->toolTip(), text("ap_err_unreadable"));
  EXPECT_EQ(symbolColour(broken), severityColor(QStringLiteral("warn")));  // no built-in theme has "fail"
  // Adding a file that is skipped still hides the outcome.
  pane.drop({at + "/Good.wav"});
  EXPECT_FALSE(pane.card()->isVisible());
  EXPECT_FALSE(pane.model->result().ok());

  // The service refuses the first upload: the job's error shows in the send bar.
  server.answer({{200, R"({"error":"Quota reached"})"}});
  pane.sendAndWait();
  auto* error = pane.part(QStringLiteral("sendError"));
  EXPECT_TRUE(error->isVisible());
  auto* errorText = pane.part<QLabel>(QStringLiteral("errorText"));
  EXPECT_EQ(errorText->text(), "Quota reached");
  // The line gets the width its text needs once the layout has settled.
  EXPECT_TRUE(testenv::processEventsUntil([&] { return errorText->width() >= errorText->sizeHint().width(); }, 5000));
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("errorText"))->palette().color(QPalette::WindowText),
            severityColor(QStringLiteral("warn")));
  EXPECT_FALSE(pane.card()->isVisible());

  ThemeManager& themes = ThemeManager::shared();
  const TLVTheme kept = themes.theme();
  TLVTheme withFail = kept;
  withFail.roles.insert(QStringLiteral("fail"), QStringLiteral("#D01010"));
  themes.setTheme(withFail);
  EXPECT_EQ(pane.part<QLabel>(QStringLiteral("errorText"))->palette().color(QPalette::WindowText), QColor("#D01010"));
  EXPECT_EQ(symbolColour(pane.cell(0, "status")), QColor("#D01010"));
  themes.setTheme(kept);

  // A panel that adds nothing new hides the error too.
  pane.script.multiFileAnswers.push_back({QString::fromStdString(readable)});
  pane.click(pane.button("ap_pick"));
  EXPECT_FALSE(error->isVisible());
}

}  // namespace approval_pane_test
