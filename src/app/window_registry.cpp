#include "app/window_registry.h"

#include "app/view_styling.h"
#include "app/window_placeholder.h"

#include <QLayout>

#include <QScreen>

#include <algorithm>
#include <utility>

namespace {

// Centres a window about to show over another, kept inside that one's screen
// where it fits: a tool window opens where the user works, not wherever the
// window manager puts a window it knows nothing about.
void placeOver(QWidget& window, const QWidget& over) {
  // The window manager frames it as it frames the other (not yet known for a
  // window never shown).
  const QSize frameMargins = over.frameGeometry().size() - over.size();
  QRect frame(QPoint(), (window.layout() && window.layout()->sizeConstraint() == QLayout::SetFixedSize ? window.sizeHint()
                                                                                                      : window.size()) +
                            frameMargins);
  frame.moveCenter(over.frameGeometry().center());
  if (const QScreen* screen = over.screen()) {
    const QRect room = screen->availableGeometry();
    frame.moveLeft(std::clamp(frame.left(), room.left(), std::max(room.left(), room.right() + 1 - frame.width())));
    frame.moveTop(std::clamp(frame.top(), room.top(), std::max(room.top(), room.bottom() + 1 - frame.height())));
  }
  window.move(frame.topLeft());
}

}  // namespace

TALVENWindowRegistry::TALVENWindowRegistry(Environment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment)) {}

TALVENWindowRegistry::~TALVENWindowRegistry() {
  for (auto& [id, window] : windows_) delete window.data();
}

void TALVENWindowRegistry::registerContent(const QString& id, TALVENWindowContent content, Language language) {
  contents_[id] = std::move(content);
  languages_[id] = language;
}

TALVENWindowContext TALVENWindowRegistry::contextFor(const QString& id, const TALVENWindowScene& scene) const {
  TALVENWindowContext context;
  if (scene.usesEditProject && environment_.edit) context.edit = environment_.edit();
  if (scene.usesStudioModel && environment_.model) context.model = environment_.model();
  // Read, never cleared: the presets stay until the recorder leaves new ones.
  if (id == QLatin1String("arrayImport") && pendingArrayImport) {
    context.presetFolder = pendingArrayImport->folder;
    context.presetArray = pendingArrayImport->array;
  }
  return context;
}

void TALVENWindowRegistry::setMainWindowCloseRequest(std::function<void()> request) {
  mainCloseRequest_ = std::move(request);
  if (TALVENSceneWindow* main = window(mainWindowId)) main->closeRequest = mainCloseRequest_;
}

TALVENSceneWindow* TALVENWindowRegistry::window(const QString& id) const {
  const auto found = windows_.find(id);
  return found == windows_.end() ? nullptr : found->second.data();
}

TALVENSceneWindow* TALVENWindowRegistry::open(const QString& id) {
  const TALVENWindowScene* scene = windowScene(id);
  if (!scene) return nullptr;
  if (TALVENSceneWindow* open = window(id)) {
    if (open->isMinimized()) open->showNormal();
    open->show();
    open->raise();
    open->activateWindow();
    return open;
  }

  const TALVENWindowContext context = contextFor(id, *scene);

  // Until the views come, a placeholder of the main window fills a laptop screen.
  const QSize firstSize = scene->defaultSize.value_or(id == mainWindowId ? QSize(1280, 800) : QSize(480, 320));
  const auto builder = contents_.find(id);
  QWidget* content = builder != contents_.end() ? builder->second(context) : nullptr;
  if (!content) content = new TALVENWindowPlaceholder([scene] { return sceneTitle(*scene); }, firstSize);

  auto* host = new TALVENSceneWindow(*scene, content);
  if (id == mainWindowId) {
    host->closeRequest = mainCloseRequest_;
  } else {
    host->setAttribute(Qt::WA_DeleteOnClose);
  }
  // A closed window is deleted later; it leaves the table now, so that an
  // opening before then builds a new window rather than raising a dying one.
  connect(host, &TALVENSceneWindow::closing, this, [this, id](QSize size) {
    lastSizes_[id] = size;
    windows_.erase(id);
  });
  if (!scene->sizeFollowsContent) {
    const auto last = lastSizes_.find(id);
    host->resize(last != lastSizes_.end() ? last->second : scene->defaultSize.value_or(content->sizeHint()));
  }
  if (builder != contents_.end() && languages_[id] == Language::rebuilt) {
    // The first run is the content just built.
    followLanguage(*host, [this, id, host, first = true]() mutable {
      if (std::exchange(first, false)) return;
      const auto rebuild = contents_.find(id);
      if (const TALVENWindowScene* shown = windowScene(id); shown && rebuild != contents_.end())
        host->replaceContent(rebuild->second(contextFor(id, *shown)));
    });
  }
  windows_[id] = host;
  if (id != mainWindowId)
    if (const TALVENSceneWindow* main = window(mainWindowId); main && main->isVisible()) placeOver(*host, *main);
  host->show();
  host->raise();
  host->activateWindow();
  return host;
}

void TALVENWindowRegistry::refreshTitles() {
  for (auto& [id, window] : windows_)
    if (window) window->setWindowTitle(sceneTitle(window->scene()));
}
