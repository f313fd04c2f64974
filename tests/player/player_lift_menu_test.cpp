// A queue item's menu (lift to 3D, flat or 3D, delete, cover) opened and
// clicked as the user does, with the confirmation scripted; and where covers
// come from: the assigned file, a streamable package's own, none.
#include "app/lang.h"
#include "app/view_styling.h"
#include "player/player_lift_menu.h"
#include "player/player_tab_fixture.h"
#include "support/scripted_dialogs.h"
#include "support/screens.h"

#include <QBuffer>
#include <QMenu>
#include <QTest>

namespace player_lift_menu_test {

namespace {

// The buffer writes straight into bytes, so no file is needed. save returns false when Qt has no
// writer for the format, and the message then names the format that failed.
std::string imageBytes(const QColor& colour, const char* format) {
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format)) << format;
  return bytes.toStdString();
}

}  // namespace

// Tests act through the menu itself: fillLiftMenu fills it from the model, entries reads it and
// choose clicks it, while script_ supplies the answers to the dialogs that a click brings up and
// records the alerts shown.
class PlayerLiftMenuTest : public PlayerTabTest {
 protected:
  void SetUp() override {
    PlayerTabTest::SetUp();
    // Entries are recognised by their localized text, and the language is shared by the whole
    // process, so it is set before each test.
    TALVENLang::shared().setLanguage(QStringLiteral("en"));
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script_));
  }
  void TearDown() override {
    // The dialogs work on script_, a member of this fixture, so they are taken out before the
    // fixture goes away.
    setTalvenDialogs(nullptr);
    PlayerTabTest::TearDown();
  }
  // The item's menu as it opens now: the keys of its entries, in order.
  std::vector<std::string> entries(PlayerTabModel& model, const QString& path) {
    // A new menu is filled on each call, so the result shows the model's state at that moment. An
    // entry whose text matches none of the five keys is left out of the result, not reported.
    QMenu menu;
    fillLiftMenu(menu, model, path);
    std::vector<std::string> keys;
    for (const QAction* action : menu.actions())
      for (const char* key : {"player_lift_start", "player_lift_use3d", "player_lift_flat", "player_lift_delete",
                              "player_assign_cover"})
        if (action->text() == localized(QString::fromLatin1(key))) keys.push_back(key);
    return keys;
  }
  // Opens the item's menu and clicks the entry of the key; then, unless told
  // not to, waits for the background work.
  void choose(PlayerTabModel& model, const QString& path, const char* key, bool wait = true) {
    QMenu menu;
    fillLiftMenu(menu, model, path);
    // popup returns at once, where exec would block the test. The events processed next let the
    // menu show and lay itself out, so that actionGeometry gives a place that can be clicked.
    menu.popup(QPoint(10, 10));
    QCoreApplication::processEvents();
    for (QAction* action : menu.actions())
      if (action->text() == localized(QString::fromLatin1(key))) {
        QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(action).center());
        if (wait) settle();
        return;
      }
    // Reached only when no entry has the text of the key, so a missing entry fails the test
    // instead of passing as a click without effect.
    ADD_FAILURE() << "no entry " << key;
  }
  ScriptedDialogs::Script script_;
};

TEST_F(PlayerLiftMenuTest, TheStartEntryOnlyForFilesThatCanBeLifted) {
  PlayerTabModel& model = makeModel();
  const QString stereo = wav(QStringLiteral("stereo.wav"), 2), mono = wav(QStringLiteral("mono.wav"), 1);
  const QString liftedFile = wav(QStringLiteral("lifted.wav"), 2);
  const QString package = fresh(QStringLiteral("p.tlv")), stream = fresh(QStringLiteral("s.tlvd"));
  const QString video = movie(QStringLiteral("v.mp4"), 2), mcvideo = movie(QStringLiteral("mcv.mp4"), 6);
  const QString mc = wav(QStringLiteral("six.wav"), 6), adm = admWav(QStringLiteral("adm.wav"), 2);
  const QString unknown = other(QStringLiteral("notes.txt"));
  // The contents are no real packages; the two files only have to exist, since the cases below
  // need nothing but their entries in the menu.
  std::ofstream(package.toStdString()) << "package";
  std::ofstream(stream.toStdString()) << "stream";
  talvenQueueAddAll({stereo, mono, liftedFile, package, stream, video, mcvideo, mc, adm, unknown});
  model.scanQueue();  // peeks at the files
  settle();
  // Answer 0 presses the first button, which confirms the lift. It has to be queued before the
  // click that brings up the question.
  script_.alertAnswers.push_back(0);
  choose(model, liftedFile, "player_lift_start");
  ASSERT_TRUE(model.lifted().contains(liftedFile));

  using Keys = std::vector<std::string>;
  const Keys startAndCover = {"player_lift_start", "player_assign_cover"}, cover = {"player_assign_cover"};
  const std::vector<std::pair<QString, Keys>> cases = {
      {stereo, startAndCover}, {mono, startAndCover},   {stream, startAndCover}, {package, cover},
      {video, cover},          {mcvideo, cover},        {mc, cover},             {adm, cover},
      {unknown, cover},        {liftedFile, {"player_lift_flat", "player_lift_delete", "player_assign_cover"}},
  };
  for (const auto& [path, keys] : cases) {
    SCOPED_TRACE(fileName(path) + " " + playerItemKindText(model.kindOf(path)).toStdString());
    EXPECT_EQ(entries(model, path), keys);
  }
  QMenu menu;
  fillLiftMenu(menu, model, liftedFile);
  // A lifted file's menu is flat, delete, cover, so index 1 is the delete entry.
  EXPECT_EQ(menu.actions().at(1)->objectName(), "destructive");
  menu.setStyleSheet(QStringLiteral("QMenu { background: #2c2c2e; color: white; }"));
  for (const auto& [language, suffix] : {std::pair{"en", ""}, std::pair{"de", "-de"}}) {
    TALVENLang::shared().setLanguage(QString::fromLatin1(language));
    // Filled again after the language switch, because the entries take their texts when the menu
    // is filled.
    fillLiftMenu(menu, model, liftedFile);
    menu.popup(QPoint(10, 10));
    QCoreApplication::processEvents();
    testenv::saveScreen(menu, QStringLiteral("player-lift-menu") + QString::fromLatin1(suffix));
    menu.hide();
  }
  TALVENLang::shared().setLanguage(QStringLiteral("en"));
}

// The confirmation names the cache size from the known length; cancel queues
// nothing; flat and 3D switch the kind; delete ends the lift.
TEST_F(PlayerLiftMenuTest, LiftingAsksWithTheSizeThenFlatThreeDAndDelete) {
  PlayerTabModel& model = makeModel();
  const QString hour = wav(QStringLiteral("hour.wav"), 2), minute = wav(QStringLiteral("minute.wav"), 2);
  const QString unknownLength = wav(QStringLiteral("unknown.wav"), 2);
  // Only two of the three files get a length. The third stays unknown, and its question shows "?"
  // in place of a size.
  lengths_[hour] = 3600;
  lengths_[minute] = 60;
  talvenQueueAddAll({hour, minute, unknownLength});
  model.scanQueue();
  settle();
  struct Case {
    QString path;
    const char* size;
  };
  for (const Case& c : {Case{hour, "3.2 GB"}, Case{minute, "55 MB"}, Case{unknownLength, "?"}}) {
    SCOPED_TRACE(c.size);
    // Cleared for each case, so that exactly one alert belongs to this click and front() is not
    // one left from the case before.
    script_.alertsShown.clear();
    script_.alertAnswers.push_back(1);  // cancel
    choose(model, c.path, "player_lift_start");
    ASSERT_EQ(script_.alertsShown.size(), 1u);
    const TALVENAlert& alert = script_.alertsShown.front();
    EXPECT_EQ(alert.message, localized(QStringLiteral("player_lift_warn_title")));
    EXPECT_EQ(alert.informativeText, localized(QStringLiteral("player_lift_warn_body")).arg(QLatin1String(c.size)));
    EXPECT_EQ(alert.buttons.front(), localized(QStringLiteral("player_lift_ok")));
    // Cancelling has to leave no trace in either place: no build was called, and the file is not
    // marked as being prepared.
    EXPECT_TRUE(calls_->taken(calls_->builds).empty());
    EXPECT_FALSE(model.prefetching().contains(c.path));
  }

  script_.alertAnswers.push_back(0);
  choose(model, minute, "player_lift_start");
  EXPECT_EQ(calls_->taken(calls_->builds), std::vector<std::string>{"lift " + fileName(minute)});
  EXPECT_EQ(model.kindOf(minute), PlayerItemKind::lift);
  // Flat changes only how the item is treated. The lift stays in the cache, which is why the menu
  // now offers use3d and delete rather than a new start, and going back to 3D needs no further
  // build.
  choose(model, minute, "player_lift_flat");
  EXPECT_EQ(model.kindOf(minute), PlayerItemKind::av);
  EXPECT_EQ(entries(model, minute), (std::vector<std::string>{"player_lift_use3d", "player_lift_delete", "player_assign_cover"}));
  choose(model, minute, "player_lift_use3d");
  EXPECT_EQ(model.kindOf(minute), PlayerItemKind::lift);
  choose(model, minute, "player_lift_delete");
  EXPECT_FALSE(model.lifted().contains(minute));
  EXPECT_FALSE(QDir(playerCacheEntryFolder(minute, "lift_")).exists());
  EXPECT_EQ(entries(model, minute), (std::vector<std::string>{"player_lift_start", "player_assign_cover"}));
}

TEST_F(PlayerLiftMenuTest, ASecondStartWhileTheLiftRunsAsksAgainButQueuesNothing) {
  PlayerTabModel& model = makeModel();
  const QString file = wav(QStringLiteral("held.wav"), 2);
  talvenQueueAdd(file);
  // While this flag is set the background build does not finish, so the second click surely falls
  // into the running lift.
  held_->store(true);
  script_.alertAnswers = {0, 0};
  // No settling here: it would wait for work that is being held. The test waits for the build call
  // instead, which comes before the hold ends.
  choose(model, file, "player_lift_start", false);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return calls_->count(calls_->builds) == 1; }, 5000));
  choose(model, file, "player_lift_start", false);  // still offered while it runs
  EXPECT_EQ(script_.alertsShown.size(), 2u);
  held_->store(false);
  settle();
  // Two questions were confirmed but only one build was called: a start for a file whose lift is
  // already running is dropped after the question.
  EXPECT_EQ(calls_->taken(calls_->builds).size(), 1u);
  EXPECT_TRUE(model.lifted().contains(file));
  EXPECT_FALSE(model.prefetching().contains(file));
}

TEST_F(PlayerLiftMenuTest, CoversComeFromTheAssignedFileElseTheStreamablePackage) {
  PlayerItemJobs jobs = countingJobs();
  jobs.loadCover = playerItemJobs().loadCover;
  PlayerTabModel& model = makeModel(std::move(jobs));
  const auto package = [this](const char* name, std::vector<ZipEntry> extra) {
    const QString path = fresh(QString::fromLatin1(name));
    extra.push_back({"manifest.json", R"({"package": {"title": "t"}})"});
    makeZip(path, extra);
    return path;
  };
  // The upper-case ending shows that the package type is recognised whatever the case of its
  // letters.
  const QString upper = package("X.TLVD", {{"cover.png", imageBytes(Qt::red, "PNG")}});
  const QString webp = package("w.tlvd", {{"cover.webp", imageBytes(Qt::green, "webp")}});
  const QString bare = package("bare.tlvd", {});
  const QString project = package("p.tlv", {{"cover.png", imageBytes(Qt::red, "PNG")}});
  for (const QString& path : {upper, webp, bare, project}) model.loadPackageCover(path);
  settle();
  ASSERT_TRUE(model.coverImage(upper));
  EXPECT_EQ(model.coverImage(upper)->pixelColor(8, 8), QColor(Qt::red));
  ASSERT_TRUE(model.coverImage(webp));
  // WebP may not keep colours exactly, so the green is checked with margins; the PNG covers are
  // compared exactly.
  EXPECT_GT(model.coverImage(webp)->pixelColor(8, 8).green(), 200);
  EXPECT_LT(model.coverImage(webp)->pixelColor(8, 8).red(), 60);
  EXPECT_FALSE(model.coverImage(bare));
  EXPECT_TRUE(model.tlvdNoCover().contains(bare));
  EXPECT_FALSE(model.coverImage(project));
  EXPECT_FALSE(model.tlvdNoCover().contains(project)) << "a project package is never asked";

  // The user's image wins over the package's, while it can be read.
  const QString blue = fresh(QStringLiteral("blue.jpg"));
  ASSERT_TRUE(QImage::fromData(QByteArray::fromStdString(imageBytes(Qt::blue, "PNG"))).save(blue, "JPEG"));
  // Answers are used in the order of the clicks: the first assigns the blue image to upper, the
  // empty second one cancels the choice for project. The cover map therefore holds one item.
  script_.fileAnswers.push_back(blue);
  script_.fileAnswers.push_back(std::nullopt);
  choose(model, upper, "player_assign_cover");
  choose(model, project, "player_assign_cover");  // cancelled
  EXPECT_EQ(model.coverMap().size(), 1);
  EXPECT_LT(model.coverImage(upper)->pixelColor(8, 8).red(), 30);
  EXPECT_GT(model.coverImage(upper)->pixelColor(8, 8).blue(), 200);
  // With the assigned file gone, the package's own image shows again without a new load being
  // asked for, so assigning a cover must not discard the one read from the package.
  ASSERT_TRUE(QFile::remove(blue));
  EXPECT_EQ(model.coverImage(upper)->pixelColor(8, 8), QColor(Qt::red));
}

}  // namespace player_lift_menu_test
