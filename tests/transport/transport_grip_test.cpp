// The time display is the floating transport's handle: on an X server without
// a window manager (the tests' Xvfb), a drag on it moves the window and a drag
// on the window's background does not. The pointer is driven by xdotool, so the
// events come through the X server as a user's would.
#include "app/scene_window.h"
#include "app/theme_manager.h"
#include "app/window_scene.h"
#include "core/prefs.h"
#include "support/test_env.h"
#include "transport/transport_parts.h"
#include "transport/transport_window.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>
#include <QTest>

namespace transport_grip_test {
namespace {

// Presses at `from` (global), moves in steps by `by` and releases; returns once
// xdotool is done and the events have arrived.
void dragWithXdotool(QPoint from, QPoint by) {
  QStringList steps{QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                    QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("mousedown"), QStringLiteral("1")};
  for (int i = 1; i <= 6; ++i)
    steps << QStringLiteral("sleep") << QStringLiteral("0.05") << QStringLiteral("mousemove")
          << QString::number(from.x() + by.x() * i / 6) << QString::number(from.y() + by.y() * i / 6);
  steps << QStringLiteral("sleep") << QStringLiteral("0.2") << QStringLiteral("mouseup") << QStringLiteral("1");
  QProcess xdotool;
  xdotool.start(QStringLiteral("xdotool"), steps);
  ASSERT_TRUE(xdotool.waitForStarted());
  ASSERT_TRUE(testenv::processEventsUntil([&] { return xdotool.state() == QProcess::NotRunning; }, 30000));
  EXPECT_EQ(xdotool.exitCode(), 0);
  // The last events may still be on their way from the X server.
  QTest::qWait(300);
}

TEST(TransportGrip, OnlyTheTimeDisplayMovesTheWindow) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "runs on the tests' X server";
  ASSERT_TRUE(testenv::toolInstalled("xdotool"));
  const TALVENWindowScene* scene = windowScene(QStringLiteral("talvenTransport"));
  ASSERT_NE(scene, nullptr);
  auto* content = new TransportWindow(ThemeManager::shared(), TALVENPrefs::shared(), TransportServices{});
  TALVENSceneWindow window(*scene, content);
  window.move(40, 60);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QPoint start = window.pos();

  QWidget* grip = content->timeDisplay();
  dragWithXdotool(grip->mapToGlobal(grip->rect().center()), QPoint(120, 90));
  // On a busy machine the window manager's move can come later than the drag's last event.
  testenv::processEventsUntil([&] { return window.pos() == start + QPoint(120, 90); }, 5000);
  EXPECT_EQ(window.pos(), start + QPoint(120, 90));

  const QPoint moved = window.pos();
  // The background below the status row.
  dragWithXdotool(window.mapToGlobal(QPoint(500, 157)), QPoint(-100, 80));
  EXPECT_EQ(window.pos(), moved);
}

}  // namespace

}  // namespace transport_grip_test
