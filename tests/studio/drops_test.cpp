// Files dropped on the main view, by mode, and the project's questions
// answered from the keyboard on the toolkit's own message box.
#include "file_flows_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace drops_test {

namespace {

using Mode = StudioContentState::Mode;

// A drag of the URLs entering the view and dropped there, as the window
// system delivers them (the drop goes to the widget that took the drag);
// whether the drop was taken.
bool drop(QWidget& view, const QList<QUrl>& urls) {
  QMimeData data;
  data.setUrls(urls);
  QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&view, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent event(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  event.ignore();
  QApplication::sendEvent(&view, &event);
  return event.isAccepted();
}

QUrl local(const QString& path) { return QUrl::fromLocalFile(path); }

class Drops : public FileFlows {
 protected:
  void setMode(Mode mode) {
    view->state().setTab(mode == Mode::player ? TALVENMainTab::play : TALVENMainTab::create);
    view->state().setMode(mode);
    ASSERT_EQ(view->state().mode(), mode);
  }
  // The handling the drop queued, run now.
  static void handleQueued() { QCoreApplication::sendPostedEvents(); }
};

}  // namespace

TEST_F(Drops, AudioIsImportedInModeEditAndAWrongRateRefused) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  setMode(Mode::edit);
  const QList<QUrl> urls{local(soxFile("a")), local(soxFile("b", 44100)), local(soxFile("c"))};
  EXPECT_TRUE(drop(*view, urls));
  EXPECT_TRUE(edit->tracks().empty());  // taken before any file is handled
  handleQueued();
  EXPECT_EQ(edit->tracks().size(), 2u);
  EXPECT_EQ(edit->lastError(), std::optional<QString>(QStringLiteral("import_refused")));
  EXPECT_EQ(hub.scene.order.size(), 2u);
}

TEST_F(Drops, APackageOpensInModeEditThroughTheOpenQuestion) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  setMode(Mode::edit);
  const QString upper = QString::fromStdString(folder() + "/UPPER.TLV");
  QFile::remove(upper);
  ASSERT_TRUE(QFile::copy(makePackage("dropped", 2), upper));
  // An empty project is replaced unasked; the extension's case does not matter.
  EXPECT_TRUE(drop(*view, {local(upper)}));
  handleQueued();
  ASSERT_TRUE(waitForOpen());
  EXPECT_EQ(edit->tracks().size(), 2u);
  EXPECT_TRUE(script.alertsShown.empty());

  // Unsaved work is asked about first; cancelled, nothing changes.
  edit->markDirty();
  script.alertAnswers = {2};
  calls.clear();
  EXPECT_TRUE(drop(*view, {local(upper)}));
  handleQueued();
  ASSERT_EQ(script.alertsShown.size(), 1u);
  EXPECT_EQ(script.alertsShown[0].message, QStringLiteral("open_confirm_title"));
  EXPECT_TRUE(calls.isEmpty());
  EXPECT_TRUE(edit->dirty());
  EXPECT_EQ(edit->tracks().size(), 2u);
}

// One open at a time: of two packages dropped together the first opens and
// the second is refused; a package handed over (a recent entry) while the
// answer to the open question is pending is refused too. The session folder
// ends with the first package's project.
TEST_F(Drops, ASecondPackageWhileOneOpensIsRefused) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  setMode(Mode::edit);
  const QString first = makePackage("first", 2), second = makePackage("second", 1);
  EXPECT_TRUE(drop(*view, {local(first), local(second)}));
  handleQueued();
  EXPECT_EQ(edit->lastError(), std::optional<QString>(QStringLiteral("open_busy")));
  ASSERT_TRUE(waitForOpen());
  EXPECT_EQ(edit->tracks().size(), 2u);
  EXPECT_EQ(edit->currentFileURL(), std::optional<QString>(first));

  // The open question of a project with tracks: while it waits, a recent entry arrives.
  script.onAlert = [&] { onOpenURL(second); };
  script.alertAnswers = {1};
  onOpenURL(first);
  ASSERT_TRUE(waitForOpen());
  EXPECT_EQ(script.alertsShown.size(), 1u);
  EXPECT_EQ(edit->currentFileURL(), std::optional<QString>(first));
  EXPECT_EQ(edit->tracks().size(), 2u);
}

TEST_F(Drops, OtherModesLoadOnlyAPackageDroppedFirst) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  const QString package = makePackage("played", 1);
  const QString audio = soxFile("played_audio");
  struct Case {
    Mode mode;
    QList<QUrl> urls;
    bool taken;
    QStringList loaded;
  };
  const std::vector<Case> cases{
      {Mode::player, {local(package), local(audio)}, true, {package}},
      {Mode::player, {local(audio), local(package)}, true, {}},
      {Mode::react, {local(package)}, true, {package}},
      {Mode::player, {local(QString::fromStdString(folder()))}, true, {}},
      {Mode::player, {}, false, {}},
      {Mode::react, {}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.urls.size()) + " urls, mode " + modeId(c.mode).toStdString());
    setMode(c.mode);
    modelOpened.clear();
    EXPECT_EQ(drop(*view, c.urls), c.taken);
    handleQueued();
    EXPECT_EQ(modelOpened, c.loaded);
    EXPECT_TRUE(edit->tracks().empty());
  }
}

TEST_F(Drops, InModeEditAFolderOrAnEmptyDropIsTakenAndDoesNothing) {
  const QString namedLikeAudio = QString::fromStdString(folder() + "/folder.wav");
  QDir().mkpath(namedLikeAudio);
  setMode(Mode::edit);
  for (const QList<QUrl>& urls : {QList<QUrl>{}, QList<QUrl>{local(QString::fromStdString(folder()))},
                                  QList<QUrl>{local(namedLikeAudio)}, QList<QUrl>{QUrl("https://example.org/a.wav")}}) {
    SCOPED_TRACE(urls.size());
    EXPECT_TRUE(drop(*view, urls));
    handleQueued();
    EXPECT_TRUE(edit->tracks().empty());
    EXPECT_FALSE(edit->lastError());
    EXPECT_TRUE(script.alertsShown.empty());
  }
}

namespace {

// Presses the key on the message box once it shows and reports its buttons
// and default. Bounded in time: a box that is still up five seconds after the
// key (or none within ten) fails the test and is closed, so no test waits on it.
void pressOnAlert(Qt::Key key, QStringList* buttons, QString* defaultButton) {
  auto* poll = new QTimer(qApp);
  auto* clock = new QElapsedTimer;
  clock->start();
  auto pressed = std::make_shared<bool>(false);
  QObject::connect(poll, &QTimer::timeout, [=] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    const auto finish = [&] {
      poll->stop();
      poll->deleteLater();
      delete clock;
    };
    if (box && !*pressed) {
      for (QAbstractButton* button : box->buttons()) *buttons << button->text();
      *defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
      QTest::keyClick(box, key);
      *pressed = true;
      clock->restart();
      return;
    }
    if (!box && *pressed) return finish();
    if (clock->elapsed() > (*pressed ? 5000 : 10000)) {
      ADD_FAILURE() << (*pressed ? "the key did not answer the alert" : "no alert shown");
      if (box) box->done(-1);
      finish();
    }
  });
  poll->start(20);
}

}  // namespace

TEST_F(Drops, TheQuitQuestionAnswersReturnWithItsDefaultAndEscapeWithCancel) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  setTalvenDialogs(nullptr);  // the toolkit's message box
  addTracks(1, false);
  struct Case {
    Qt::Key key;
    bool quits;
    bool dirtyAfter;
  };
  for (const Case c : {Case{Qt::Key_Escape, false, true}, Case{Qt::Key_Return, true, false}}) {
    SCOPED_TRACE(c.key);
    QStringList buttons;
    QString defaultButton;
    pressOnAlert(c.key, &buttons, &defaultButton);
    EXPECT_EQ(onQuitGuard(), std::optional<bool>(c.quits));
    EXPECT_EQ(buttons.size(), 3);
    for (const char* key : {"quit_confirm_save", "open_confirm_discard", "cancel"})
      EXPECT_TRUE(buttons.contains(QString::fromLatin1(key))) << key;
    EXPECT_EQ(defaultButton, QStringLiteral("quit_confirm_save"));
    EXPECT_EQ(edit->dirty(), c.dirtyAfter);
  }
}

}  // namespace drops_test
