// The windows by id, offscreen: one window per id, first sizes, title bars,
// size rules, appearance and level per row, titles through the language
// lookup, the array import's presets, and the main window's close button.
#include "app/dark_appearance.h"
#include "app/window_registry.h"
#include "core/localized_text.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QSet>

namespace window_registry_test {
namespace {

class WindowRegistryTest : public ::testing::Test {
 protected:
  // The lookup and the pending import are globals, unlike the registry, which each test gets anew.
  // Left filled, they would change the titles and presets of the next test.
  void TearDown() override {
    languageLookup.clear();
    pendingArrayImport.reset();
  }
  TALVENWindowRegistry registry{{}};
};

TEST_F(WindowRegistryTest, OpeningAnOpenIdRaisesTheSameWindowAtTheSizeItHas) {
  TALVENSceneWindow* first = registry.open(QStringLiteral("trackSheet"));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->size(), QSize(1180, 560));
  // A size other than the first one, so that a second opening which applied the default again
  // would be noticed.
  first->resize(1000, 500);
  EXPECT_EQ(registry.open(QStringLiteral("trackSheet")), first);
  EXPECT_EQ(first->size(), QSize(1000, 500));
  EXPECT_TRUE(first->isVisible());
  // An unknown id gives null and no window, so callers have to check the result.
  EXPECT_EQ(registry.open(QStringLiteral("noSuchWindow")), nullptr);
}

// The three sets name the exceptions, and a row missing from them must have the opposite trait. A
// new window that floats, has no frame or uses the system look therefore has to be added here too.
TEST_F(WindowRegistryTest, EveryRowHasItsTitleBarSizeRuleAppearanceAndLevel) {
  const QSet<QString> floating = {"objectMixer", "mainMixer", "talvenTransport"};
  const QSet<QString> hidden = {"talvenTransport", "stemPlayer", "stemInfo"};
  // The batch export window's content is drawn on the theme's dark base, so it asks for the dark look.
  const QSet<QString> systemLook = {"profileEditor", "editProfile", "physicsMonitor", "systemCheck",
                                    "loudnessCheck", "stemSplitTools", "iamfImport",  "settings"};
  const QColor dark = darkPalette().color(QPalette::Window);
  const QColor system = QApplication::palette().color(QPalette::Window);
  // If both palettes had the same window colour, the look check below would pass for any row.
  ASSERT_NE(dark, system);
  // Pins the number of rows, so adding or removing a window makes this test fail until its traits
  // have been considered.
  ASSERT_EQ(windowScenes().size(), 36u);
  for (const TALVENWindowScene& scene : windowScenes()) {
    SCOPED_TRACE(scene.id.toStdString());
    TALVENSceneWindow* window = registry.open(scene.id);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint), floating.contains(scene.id));
    EXPECT_EQ(window->windowFlags().testFlag(Qt::FramelessWindowHint), hidden.contains(scene.id));
    EXPECT_EQ(window->palette().color(QPalette::Window), systemLook.contains(scene.id) ? system : dark);
    // The content shows the same colours as its window.
    EXPECT_EQ(window->content()->palette().color(QPalette::Window), window->palette().color(QPalette::Window));
    // A window that follows its content cannot be resized by the user, which shows as equal
    // minimum and maximum sizes.
    if (scene.sizeFollowsContent) {
      EXPECT_EQ(window->minimumSize(), window->maximumSize());
    }
    if (!scene.titleKey.isEmpty()) {
      EXPECT_FALSE(window->windowTitle().startsWith(QLatin1String("talven ")));
    }
  }
  // The loop leaves its windows open, so this finds the transport without building it again.
  TALVENSceneWindow* transport = registry.window(QStringLiteral("talvenTransport"));
  EXPECT_EQ(transport->size(), QSize(1000, 160));
  EXPECT_EQ(transport->maximumSize(), QSize(1000, 160));
  EXPECT_EQ(transport->windowTitle(), QStringLiteral("Transport"));
}

// The prefixes EN and DE tell which lookup a title came from, while the key behind them shows what
// was asked for.
TEST_F(WindowRegistryTest, TitlesComeFromTheLanguageLookupAtEachBuildAndRefresh) {
  languageLookup.fill([](const QString& key) { return QStringLiteral("EN ") + key; });
  TALVENSceneWindow* mixer = registry.open(QStringLiteral("objectMixer"));
  TALVENSceneWindow* main = registry.open(mainWindowId);
  EXPECT_EQ(mixer->windowTitle(), QStringLiteral("EN object_mixer"));
  languageLookup.fill([](const QString& key) { return QStringLiteral("DE ") + key; });
  // This call brings the titles of windows that are already open up to date with the new lookup.
  registry.refreshTitles();
  EXPECT_EQ(mixer->windowTitle(), QStringLiteral("DE object_mixer"));
  // No prefix here: the main window's title is fixed and does not pass through the lookup.
  EXPECT_EQ(main->windowTitle(), QStringLiteral("talven Studio · Spatial Workstation"));
}

TEST_F(WindowRegistryTest, ClosingAnAuxiliaryWindowEndsItsContentAndTheNextOpeningBuildsAnew) {
  int built = 0;
  // The builder runs once for each window built and captures the counter by reference. The widget
  // it returns is destroyed along with its window.
  registry.registerContent(QStringLiteral("heatmap"), [&built](const TALVENWindowContext&) {
    ++built;
    return new QLabel(QStringLiteral("heat"));
  });
  // A QPointer turns null when its widget is destroyed, so it can be asked after the close without
  // touching freed memory.
  QPointer<QWidget> content = registry.open(QStringLiteral("heatmap"))->content();
  ASSERT_TRUE(qobject_cast<QLabel*>(content.data()));
  registry.window(QStringLiteral("heatmap"))->close();
  // No event loop runs in this test, so the deletion that closing puts off is carried out by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(content.isNull());
  EXPECT_EQ(registry.window(QStringLiteral("heatmap")), nullptr);
  EXPECT_NE(registry.open(QStringLiteral("heatmap"))->content(), nullptr);
  EXPECT_EQ(built, 2);
}

// The builder copies the presets out of its context, which makes visible what an opening was
// given. The first opening has nothing pending, so both stay empty.
TEST_F(WindowRegistryTest, TheArrayImportReadsThePendingTakeWithoutClearingIt) {
  std::optional<QString> folder;
  std::shared_ptr<const TALVENMicArray> array;
  registry.registerContent(QStringLiteral("arrayImport"), [&](const TALVENWindowContext& c) {
    folder = c.presetFolder;
    array = c.presetArray;
    return new QWidget;
  });
  registry.open(QStringLiteral("arrayImport"))->close();
  EXPECT_FALSE(folder);
  EXPECT_FALSE(array);

  // The array is only compared by identity here; the type belongs to a later folder.
  const auto owner = std::make_shared<int>(7);
  // Shares ownership of the int but carries its address under another type. The pointer may be
  // compared and must not be dereferenced, and releasing it still destroys an int.
  const std::shared_ptr<const TALVENMicArray> take(owner, reinterpret_cast<const TALVENMicArray*>(owner.get()));
  pendingArrayImport = TALVENPendingArrayImport{QStringLiteral("/rec/take1"), take};
  registry.open(QStringLiteral("arrayImport"))->close();
  EXPECT_EQ(folder, QStringLiteral("/rec/take1"));
  EXPECT_EQ(array, take);
  // The take is still pending after the window has opened, read it and closed, so opening the
  // window does not use it up.
  ASSERT_TRUE(pendingArrayImport);
  EXPECT_EQ(pendingArrayImport->folder, QStringLiteral("/rec/take1"));
}

TEST_F(WindowRegistryTest, ToolWindowsOpenCentredOverTheMainWindowAndInsideItsScreen) {
  TALVENSceneWindow* main = registry.open(mainWindowId);
  const QRect screen = main->screen()->availableGeometry();
  // An eighth off each side: on a screen of 800 by 600 the main window gets 600 by 450, starting
  // 100 and 75 in from the corner.
  const QRect middle = screen.adjusted(screen.width() / 8, screen.height() / 8, -screen.width() / 8, -screen.height() / 8);
  // Only the lower right 100 by 100 of this window is on the screen. Its centre lies 100 left of
  // and 50 above the corner, so a tool centred on it would start off the screen and is moved to
  // the corner instead.
  const QRect offTopLeft(screen.topLeft() - QPoint(300, 200), QSize(400, 300));
  const struct {
    const char* id;  // a window of its own default size, or one fixed to its content's
    QRect main;
    bool centred;  // else it stands at the screen's top left corner
  } cases[] = {
      {"physicsMonitor", middle, true},
      {"stemPlayer", middle, true},
      {"stemPlayer", offTopLeft, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    main->setGeometry(c.main);
    TALVENSceneWindow* tool = registry.open(QString::fromLatin1(c.id));
    ASSERT_NE(tool, nullptr);
    const QRect placed = tool->frameGeometry();
    // Within the frame's few pixels, which the offscreen platform adds to a
    // framed window once it shows.
    if (c.centred)
      EXPECT_LE((placed.center() - main->frameGeometry().center()).manhattanLength(), 4)
          << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();
    else
      EXPECT_EQ(placed.topLeft(), screen.topLeft());
    tool->close();
    // The stem player occurs in two rows. It has to be gone by the next one, because opening an
    // open id returns the same window without placing it anew.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// With a close request set, closing the main window calls it once and does nothing else: the
// window stays visible and registered. Whoever is asked decides what happens next.
TEST_F(WindowRegistryTest, TheMainWindowsCloseButtonAsksInsteadOfClosing) {
  int asked = 0;
  registry.setMainWindowCloseRequest([&asked] { ++asked; });
  TALVENSceneWindow* main = registry.open(mainWindowId);
  main->close();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(main->isVisible());
  EXPECT_EQ(registry.window(mainWindowId), main);
}

}  // namespace

}  // namespace window_registry_test
