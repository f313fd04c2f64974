#pragma once
// The top-level window that hosts one window row's content: its title, title
// bar, size rule, appearance and level. Closing an auxiliary window deletes it
// with its content; the main window's close button only asks (see
// TALVENWindowRegistry::setMainWindowCloseRequest).
#include "app/window_scene.h"

#include <QWidget>
#include <functional>

class TALVENSceneWindow : public QWidget {
  Q_OBJECT
 public:
  // Takes ownership of content.
  TALVENSceneWindow(const TALVENWindowScene& scene, QWidget* content);

  const TALVENWindowScene& scene() const { return scene_; }
  QWidget* content() const { return content_; }
  // Puts a new content in the old one's place; the old one goes once the
  // current event is done (it may be the receiver of that event).
  void replaceContent(QWidget* content);
  // Set: the close button, close shortcut and a window manager's close request
  // call it and the window stays; empty: the window closes and is deleted.
  std::function<void()> closeRequest;

 Q_SIGNALS:
  // The window is closing at this size.
  void closing(QSize size);

 protected:
  void closeEvent(QCloseEvent* event) override;
  // A window without title bar is moved by dragging its empty background.
  void mousePressEvent(QMouseEvent* event) override;

 private:
  TALVENWindowScene scene_;
  QWidget* content_;
};
