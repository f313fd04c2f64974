/*
 * Wraps one content widget in a top-level window and applies the scene's settings to it once, at
 * construction. Closing either defers to closeRequest or reports the final size and goes ahead.
 */
#include "app/scene_window.h"

#include "app/dark_appearance.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

TALVENSceneWindow::TALVENSceneWindow(const TALVENWindowScene& scene, QWidget* content)
    : QWidget(nullptr), scene_(scene), content_(content) {
  setWindowTitle(sceneTitle(scene));
  setWindowFlag(Qt::FramelessWindowHint, scene.hiddenTitleBar);
  setWindowFlag(Qt::WindowStaysOnTopHint, scene.floating);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(content);
  // Size follows content: the window's smallest and largest size are the
  // content's, so a content of fixed size gives a window that cannot be resized.
  if (scene.sizeFollowsContent) layout->setSizeConstraint(QLayout::SetFixedSize);
  if (scene.dark) applyDarkAppearance(this);
}

void TALVENSceneWindow::replaceContent(QWidget* content) {
  // replaceWidget hands back the old layout item, which the caller must delete; the old widget
  // itself is not deleted by this.
  delete layout()->replaceWidget(content_, content);
  // Until its deferred deletion the old content is still a child of the window, so it must be
  // hidden.
  content_->hide();
  content_->deleteLater();
  content_ = content;
  // A child added to a window already on screen stays hidden until shown.
  content_->show();
}

void TALVENSceneWindow::closeEvent(QCloseEvent* event) {
  if (closeRequest) {
    event->ignore();
    closeRequest();
    return;
  }
  Q_EMIT closing(size());
  event->accept();
}

void TALVENSceneWindow::mousePressEvent(QMouseEvent* event) {
  if (scene_.hiddenTitleBar && event->button() == Qt::LeftButton && windowHandle()) {
    // The window system takes over the drag from here.
    windowHandle()->startSystemMove();
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}
