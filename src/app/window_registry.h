#pragma once
// The application's windows by id: at most one window per id. Opening an id
// whose window is open brings that window to the front; opening it while it is
// closed builds a new content with the builder registered for the id (a
// placeholder showing the title until one is). The main window is one of the
// ids; its close button asks the close request set here. Main thread.
#include "app/scene_window.h"
#include "app/window_content.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <functional>
#include <map>

class TALVENWindowRegistry : public QObject {
  Q_OBJECT
 public:
  // The shared objects handed to window contents, asked for only when a window
  // whose row lists them opens (so the first such window creates them).
  struct Environment {
    std::function<EditProject*()> edit;
    std::function<StudioModel*()> model;
  };

  explicit TALVENWindowRegistry(Environment environment, QObject* parent = nullptr);
  ~TALVENWindowRegistry() override;  // closes every window it opened

  // How a content takes a change of language: it applies its texts again
  // itself (keepStyled, followLanguage), or, for a content that sets them once
  // and keeps no state of its own, the open window gets a content built anew.
  enum class Language { followed, rebuilt };
  // The builder of an id's content, replacing an earlier one; for windows
  // opened from now on.
  void registerContent(const QString& id, TALVENWindowContent content, Language language = Language::followed);
  // What the main window's close button does instead of closing.
  void setMainWindowCloseRequest(std::function<void()> request);

  // The open-window action: shows the window of the id, building it when it is
  // not open. Nothing (and no window) for an id no row has.
  TALVENSceneWindow* open(const QString& id);
  // The open window of an id, or none.
  TALVENSceneWindow* window(const QString& id) const;
  // Looks every open window's title up again (after a language change).
  void refreshTitles();

 private:
  Environment environment_;
  std::function<void()> mainCloseRequest_;
  TALVENWindowContext contextFor(const QString& id, const TALVENWindowScene& scene) const;

  std::map<QString, TALVENWindowContent> contents_;
  std::map<QString, Language> languages_;
  std::map<QString, QPointer<TALVENSceneWindow>> windows_;
  std::map<QString, QSize> lastSizes_;  // where a closed window was left
};
