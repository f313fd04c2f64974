/*
 * Connects the stem windows to one shared set of services. The registered factories build their
 * views when a window is opened, and each takes what it needs from stemsServices(), so they all
 * work with the same info, dictionary store and player.
 */
#include "app/window_registry.h"
#include "react/react_audition.h"
#include "react/react_services.h"
#include "stems/dictionary_store.h"
#include "stems/stem_import_view.h"
#include "stems/stem_info.h"
#include "stems/stem_info_view.h"
#include "stems/stem_player.h"
#include "stems/stem_player_view.h"
#include "stems/stems_services.h"
#include "studio/wiring.h"

#include <QPointer>

namespace {

// Opens a window of the registry while it lives.
std::function<void(const QString&)> opener(TALVENWindowRegistry& windows) {
  // QPointer turns null when the registry is destroyed, so a view may keep this function longer
  // than the registry lives; a late request is dropped.
  return [registry = QPointer<TALVENWindowRegistry>(&windows)](const QString& id) {
    if (registry) registry->open(id);
  };
}

// Loads into the same player that the stem player window shows.
void loadPreview(const std::string& path) { stemsServices().player.load(path); }

}  // namespace

StemsServices& stemsServices() {
  // Built on the first call and kept until the program exits, which keeps the player pointer given
  // to the reaction rehearsal valid.
  static StemsServices services{TALVENStemInfo::shared(), TALVENDictionaryStore::shared(), TALVENStemPlayer::shared()};
  return services;
}

void registerStemPlayerWindow(TALVENWindowRegistry& windows) {
  windows.registerContent(QStringLiteral("stemPlayer"), [](const TALVENWindowContext&) -> QWidget* {
    return new StemPlayerView(stemsServices().player);
  });
}

void wireStemPreview() {
  // One preview player serves the stem windows and the reaction rehearsal.
  reactServices().audition.player = &stemsServices().player;
}

void registerStemWindows(TALVENWindowRegistry& windows) {
  // Each opening makes a new model, owned by its view, over the project in the context, which must
  // not be null.
  windows.registerContent(QStringLiteral("stemImport"), [&windows](const TALVENWindowContext& context) -> QWidget* {
    return new StemImportView(std::make_unique<StemImportModel>(*context.edit, stemsServices(),
                                                                StemImportModel::Services{opener(windows), loadPreview}));
  });
  windows.registerContent(QStringLiteral("stemInfo"), [&windows](const TALVENWindowContext&) -> QWidget* {
    return new StemInfoView(stemsServices().info, {opener(windows), loadPreview});
  });
}
