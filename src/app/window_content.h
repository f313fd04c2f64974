#pragma once
// What a window's content is built from. Each folder whose view a window hosts
// registers a builder for its id with the window registry (from the composition
// root); the registry calls it every time the window opens.
#include "core/pending_array_import.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class EditProject;
class StudioModel;
class QWidget;

struct TALVENWindowContext {
  // The application's one project and one studio model, set only where the
  // window's row lists them; views nested below the root may read them too.
  EditProject* edit = nullptr;
  StudioModel* model = nullptr;
  // "arrayImport": the presets left by the array recorder, read at opening.
  std::optional<QString> presetFolder;
  std::shared_ptr<const TALVENMicArray> presetArray;
};

// Makes the root view of a window; the window takes ownership. Shared objects
// the view is handed are taken at this moment from their owners.
using TALVENWindowContent = std::function<QWidget*(const TALVENWindowContext&)>;
