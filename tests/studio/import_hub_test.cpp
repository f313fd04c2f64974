// The import hub as the program registers it: its cards in order, the ones
// that open the registry's windows and the wish mail, the one not there yet;
// the bitstream import run as a job with real clicks and scripted dialogs (a
// text file, a stream of the program's own writer, a cancel and a closed
// window while the extraction waits on a pipe); the focus ring and the grid.
#include "app/hub_card.h"
#include "app/hub_card_grid.h"
#include "app/job_bar.h"
#include "app/window_registry.h"
#include "core/jobs.h"
#include "core/localized_text.h"
#include "core/open_url.h"
#include "core/reveal.h"
#include "core/scripted_dialogs.h"
#include "core/slots.h"
#include "iab_stream_fixture.h"
#include "import/hub/import_hub_cards.h"
#include "import/hub/import_hub_model.h"
#include "import/hub/import_hub_view.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "studio/wiring.h"
#include "support/file_text.h"
#include "support/log_capture.h"
#include "support/test_env.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <filesystem>

namespace import_hub_test {

namespace fs = std::filesystem;

namespace {

class UrlRecorder : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> opened;
 public Q_SLOTS:
  void open(const QUrl& url) { opened << url; }
};

QString emptyFolder(const QString& name) {
  const QString path = QString::fromStdString(testenv::scratchFolder("import_hub")) + QLatin1Char('/') + name;
  QDir(path).removeRecursively();
  QDir().mkpath(path);
  return path;
}

struct Hub {
  std::unique_ptr<EditProject> edit = std::make_unique<EditProject>(makeDetachedEditContext());
  TALVENWindowRegistry windows{{[this] { return edit.get(); }, {}}};
  ScriptedDialogs::Script script;
  int projectChanges = 0;

  Hub() {
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
    registerImportHubWindow(windows);
    wireDesktop();  // the wish card's mail goes through the studio's address hook
    onProjectChanged.fill([this] { ++projectChanges; });
  }
  ~Hub() {
    openURLHook.clear();
    revealInFinder.clear();
    onProjectChanged.clear();
    setTalvenDialogs(nullptr);
  }
  ImportHubView* open() {
    TALVENSceneWindow* window = windows.open(QStringLiteral("importHub"));
    return window ? qobject_cast<ImportHubView*>(window->content()) : nullptr;
  }
  // The file, the stop alert's go-ahead, the folder (and "use anyway" when it holds something).
  void answer(const QString& file, const QString& folder, bool nonEmpty = false) {
    script.fileAnswers.push_back(file);
    script.alertAnswers.push_back(0);
    script.folderAnswers.push_back(folder);
    if (nonEmpty) script.alertAnswers.push_back(1);
  }
};

HubCard* cardOf(ImportHubView& view, const char* titleKey) {
  for (HubCard* card : view.cards())
    if (card->content().titleKey == QLatin1String(titleKey)) return card;
  return nullptr;
}

std::vector<std::string> messagesFrom(const LogCapture& log, size_t from) {
  const auto all = log.messages();
  return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
}

bool contains(const std::vector<std::string>& lines, const QString& line) {
  return std::find(lines.begin(), lines.end(), line.toStdString()) != lines.end();
}

}  // namespace

TEST(ImportHub, CardsOpenTheirWindowsAndTheWishMail) {
  Hub hub;
  ImportHubView* view = hub.open();
  ASSERT_TRUE(view);
  EXPECT_GE(view->minimumWidth(), 540);
  EXPECT_GE(view->minimumHeight(), 420);
  const char* order[] = {"imp_stems", "imp_adm", "imp_iamf", "imp_upmix", "imp_ambi", "imp_array", "imp_rec",
                         "imp_arred", "imp_iab", "imp_mch", "imp_video", "imp_midi", "imp_wish"};
  ASSERT_EQ(view->cards().size(), std::size(order));
  for (size_t i = 0; i < std::size(order); ++i) {
    const HubCard& card = *view->cards()[i];
    EXPECT_EQ(card.content().titleKey, QLatin1String(order[i]));
    EXPECT_EQ(card.titleText(), talvenLocalized(QLatin1String(order[i])));
    EXPECT_EQ(card.descriptionText(), talvenLocalized(QLatin1String(order[i]) + QStringLiteral("_d")));
  }

  // The card not there yet: dim, badged, hinted, and neither a click nor Space presses it.
  HubCard* midi = cardOf(*view, "imp_midi");
  int midiPresses = 0;
  QObject::connect(midi, &QAbstractButton::clicked, [&] { ++midiPresses; });
  EXPECT_FALSE(midi->isEnabled());
  EXPECT_TRUE(midi->badgeShown());
  EXPECT_EQ(midi->badgeText(), talvenLocalized(QStringLiteral("imp_soon")));
  EXPECT_EQ(midi->toolTip(), talvenLocalized(QStringLiteral("imp_soon_hint")));
  QTest::mouseClick(midi, Qt::LeftButton);
  QTest::keyClick(midi, Qt::Key_Space);
  EXPECT_EQ(midiPresses, 0);
  EXPECT_FALSE(cardOf(*view, "imp_adm")->badgeShown());
  EXPECT_TRUE(cardOf(*view, "imp_adm")->toolTip().isEmpty());

  // Window cards open the registry's windows (placeholders until their importers exist).
  for (const auto& [card, window] : std::vector<std::pair<const char*, const char*>>{
           {"imp_adm", "admImport"}, {"imp_iamf", "iamfImport"}, {"imp_ambi", "mchImport"}, {"imp_mch", "mchImport"}}) {
    SCOPED_TRACE(card);
    if (TALVENSceneWindow* open = hub.windows.window(QLatin1String(window))) delete open;
    QTest::mouseClick(cardOf(*view, card), Qt::LeftButton);
    EXPECT_TRUE(hub.windows.window(QLatin1String(window)));
  }

  // The wish card reaches the mail program with the subject.
  UrlRecorder mail;
  QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &mail, "open");
  QTest::mouseClick(cardOf(*view, "imp_wish"), Qt::LeftButton);
  QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
  ASSERT_EQ(mail.opened.size(), 1);
  EXPECT_EQ(mail.opened[0].toString(QUrl::FullyEncoded), "mailto:studio@talven.example?subject=TALVEN%20import%20wish");
}

TEST(ImportHub, TheBitstreamImportRunsAsAJob) {
  Hub hub;
  ImportHubView* view = hub.open();
  ASSERT_TRUE(view);
  ImportHubModel& model = view->model();
  HubCard* iab = cardOf(*view, "imp_iab");
  LogCapture log(TALVENLogLevel::info);
  const auto idle = [&model] { return testenv::processEventsUntil([&model] { return !model.busyIAB(); }); };

  // Not a bitstream: no rows, the failure line, the project reset to the folder.
  const QString text = QString::fromStdString(testenv::scratchFolder("import_hub")) + QStringLiteral("/notes.txt");
  writeText(text.toStdString(), "plain text\n");
  const QString textFolder = emptyFolder(QStringLiteral("text"));
  hub.answer(text, textFolder);
  size_t from = log.messages().size();
  QTest::mouseClick(iab, Qt::LeftButton);
  EXPECT_TRUE(model.busyIAB());
  ASSERT_TRUE(idle());
  auto lines = messagesFrom(log, from);
  EXPECT_TRUE(contains(lines, QStringLiteral("IAB: alle Bahnen leer")));
  EXPECT_TRUE(contains(lines, talvenLocalized(QStringLiteral("imp_iab_failed"))));
  EXPECT_EQ(hub.edit->projectDir(), textFolder);
  EXPECT_TRUE(hub.edit->tracks().empty());

  // The program's own stream: the objects and the bed's channels become tracks, once announced.
  const QString stream = QString::fromStdString(writtenIABStream("Film.iab"));
  hub.answer(stream, emptyFolder(QStringLiteral("film")));
  from = log.messages().size();
  QTest::mouseClick(iab, Qt::LeftButton);
  ASSERT_TRUE(idle());
  EXPECT_EQ(hub.edit->tracks().size(), 4u);
  EXPECT_EQ(hub.projectChanges, 1);
  lines = messagesFrom(log, from);
  EXPECT_TRUE(contains(lines, talvenLocalized(QStringLiteral("imp_iab_job"))));
  EXPECT_TRUE(contains(lines, talvenLocalizedFormat(QStringLiteral("imp_iab_ok"), {4})));
  EXPECT_FALSE(contains(lines, talvenLocalized(QStringLiteral("imp_iab_failed"))));

  // The extraction waits on a pipe in place of the bed's first file: busy, a
  // second press starts nothing, the job bar's cancel ends it with the abort
  // line only.
  const QString piped = emptyFolder(QStringLiteral("piped"));
  QDir().mkpath(piped + QStringLiteral("/tracks"));
  const std::string pipe = (piped + QStringLiteral("/tracks/obj_3.wav")).toStdString();
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  hub.answer(stream, piped, true);
  from = log.messages().size();
  const size_t panels = hub.script.openPanelsShown.size();
  QTest::mouseClick(iab, Qt::LeftButton);
  ASSERT_TRUE(model.busyIAB());
  EXPECT_FALSE(view->jobBar().isHidden());
  QTest::mouseClick(iab, Qt::LeftButton);
  EXPECT_EQ(hub.script.openPanelsShown.size(), panels + 1);
  QTest::mouseClick(view->jobBar().findChild<QToolButton*>(), Qt::LeftButton);
  EXPECT_TRUE(jobCancelRequested);
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  char sink[65536];
  ASSERT_TRUE(testenv::processEventsUntil([&] {
    while (::read(reader, sink, sizeof sink) > 0) {
    }
    return !model.busyIAB();
  }));
  ::close(reader);
  lines = messagesFrom(log, from);
  EXPECT_TRUE(contains(lines, talvenLocalized(QStringLiteral("job_aborted"))));
  EXPECT_FALSE(contains(lines, talvenLocalized(QStringLiteral("imp_iab_failed"))));
  EXPECT_TRUE(hub.edit->tracks().empty());
  EXPECT_FALSE(jobCancelRequested);
  EXPECT_TRUE(view->jobBar().isHidden());

  // The hub closed while the extraction waits: the import still finishes,
  // without the bed channel whose file was no regular file.
  const QString closed = emptyFolder(QStringLiteral("closed"));
  QDir().mkpath(closed + QStringLiteral("/tracks"));
  const std::string closedPipe = (closed + QStringLiteral("/tracks/obj_3.wav")).toStdString();
  ASSERT_EQ(mkfifo(closedPipe.c_str(), 0600), 0);
  hub.answer(stream, closed, true);
  QTest::mouseClick(iab, Qt::LeftButton);
  ASSERT_TRUE(model.busyIAB());
  hub.windows.window(QStringLiteral("importHub"))->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(hub.windows.window(QStringLiteral("importHub")));
  const int lateReader = ::open(closedPipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(lateReader, 0);
  ASSERT_TRUE(testenv::processEventsUntil([&] {
    while (::read(lateReader, sink, sizeof sink) > 0) {
    }
    return hub.edit->tracks().size() == 3;
  }));
  ::close(lateReader);
  EXPECT_EQ(hub.projectChanges, 2);
  EXPECT_EQ(hub.edit->projectDir(), closed);
}

TEST(ImportHub, OneFocusRingAndTwoColumnsAt540) {
  Hub hub;
  ImportHubView* view = hub.open();
  ASSERT_TRUE(view);
  TALVENSceneWindow* window = hub.windows.window(QStringLiteral("importHub"));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  window->resize(540 + window->width() - view->width(), 600);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return view->width() == 540; }));
  ASSERT_TRUE(testenv::processEventsUntil([&] { return view->grid().columnCount() == 2; }));
  const auto& cards = view->cards();
  EXPECT_EQ(cards[0]->y(), cards[1]->y());
  EXPECT_LT(cards[0]->x(), cards[1]->x());
  EXPECT_GT(cards[2]->y(), cards[0]->y());
  EXPECT_GE(cards[0]->width(), 240);
  EXPECT_GE(cards[0]->height(), 84);

  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  const auto rings = [&] {
    return std::count_if(cards.begin(), cards.end(), [](const HubCard* card) { return card->ringShown(); });
  };
  EXPECT_EQ(rings(), 0);
  cards[1]->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(view->model().focusedCard(), "imp_adm");
  EXPECT_TRUE(cards[1]->ringShown());
  EXPECT_EQ(rings(), 1);
  QTest::keyClick(cards[1], Qt::Key_Tab);
  EXPECT_EQ(view->model().focusedCard(), "imp_iamf");
  EXPECT_TRUE(cards[2]->ringShown());
  EXPECT_EQ(rings(), 1);
}

}  // namespace import_hub_test

#include "import_hub_test.moc"
