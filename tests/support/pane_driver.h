#pragma once
// Driving a pane as its user does, for the view tests: the pane shown as a
// window, a part found by its object name (a test failure when there is
// none), a click on it, a drop as the window system delivers one (the drag
// enters and, once taken, drops), the event loop run until the pane has
// settled, and the studio's Tools tab reached by its tab button with a pane
// chosen by its Ctrl key. Main thread only.
#include "mainwindow/studio_content_view.h"
#include "mainwindow/tab_bar.h"
#include "support/test_env.h"
#include "tools/filetools/tools_tab_view.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QThreadPool>
#include <QUrl>

#include <functional>
#include <string>
#include <vector>

namespace testenv {

// The child of root of that object name and type; a failure when there is none.
template <class Widget = QWidget>
Widget* part(const QObject& root, const QString& name) {
  auto* found = root.findChild<Widget*>(name);
  EXPECT_TRUE(found) << name.toStdString();
  return found;
}

// Shows the pane as a window of that size and activates it, once the window
// system has exposed it.
inline void showPane(QWidget& pane, QSize size) {
  pane.resize(size);
  pane.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&pane));
  pane.activateWindow();
}

// A left click on root's button of that object name.
inline void click(const QObject& root, const QString& name) {
  QTest::mouseClick(part<QAbstractButton>(root, name), Qt::LeftButton);
}

inline QList<QUrl> fileURLs(const QStringList& paths) {
  QList<QUrl> urls;
  for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
  return urls;
}

inline QList<QUrl> fileURLs(const std::vector<std::string>& paths) {
  QList<QUrl> urls;
  for (const std::string& path : paths) urls << QUrl::fromLocalFile(QString::fromStdString(path));
  return urls;
}

// Drags the URLs onto the widget at the point and drops them there, as the
// window system delivers a drag from another program: no drop follows a
// drag the widget refuses. Whether the drop was taken.
inline bool dropOn(QWidget& target, const QList<QUrl>& urls, QPoint at = QPoint(20, 20),
                   Qt::DropActions actions = Qt::CopyAction) {
  QMimeData data;
  data.setUrls(urls);
  QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent dropped(QPointF(at), actions, &data, Qt::LeftButton, Qt::NoModifier);
  dropped.ignore();
  QCoreApplication::sendEvent(&target, &dropped);
  return dropped.isAccepted();
}

// The pool's jobs run to their end and what they posted back to this thread
// is taken, then the event loop runs until done() holds; whether it holds.
inline bool settle(const std::function<bool()>& done) {
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::processEvents();
  return processEventsUntil(done);
}

// The Tools tab of the window's content view, entered by a click on its tab
// button; nullptr (a failure) when the window has none.
inline ToolsTabView* reachToolsTab(QWidget& window) {
  auto* view = window.findChild<StudioContentView*>();
  if (!view) view = qobject_cast<StudioContentView*>(&window);
  EXPECT_TRUE(view);
  if (!view) return nullptr;
  QTest::mouseClick(view->tabBar().tabButton(TALVENMainTab::tools), Qt::LeftButton);
  auto* tab = qobject_cast<ToolsTabView*>(view->content());
  EXPECT_TRUE(tab);
  return tab;
}

// The tab's pane chosen by Ctrl and the digit pressed in the window, as the
// user chooses it; nullptr (a failure) when the key chose another pane or
// the pane is no Pane.
template <class Pane>
Pane* paneByKey(QWidget& window, ToolsTabView& tab, Qt::Key digit, const QString& id) {
  QTest::keyClick(&window, digit, Qt::ControlModifier);
  EXPECT_EQ(tab.pane(), id);
  auto* pane = qobject_cast<Pane*>(tab.paneView());
  EXPECT_TRUE(pane) << id.toStdString();
  return pane;
}

}  // namespace testenv
