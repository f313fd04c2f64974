/*
 * Gives the player a way to turn a stereo file into a scene of lifted stems, and registers the
 * four lift windows. The windows share one distribution store, so the split window and the
 * distribution editor work on the same data, while each opening of the split windows builds a new
 * model.
 */
#include "app/window_registry.h"
#include "lift/dist_editor_view.h"
#include "lift/distribution_store.h"
#include "lift/lift_hub_view.h"
#include "lift/lift_scene.h"
#include "lift/lift_split_config.h"
#include "lift/lift_split_view.h"
#include "lift/stem_split_tools_view.h"
#include "player/player_import_cache.h"
#include "studio/wiring.h"

#include <QPointer>

void wireLiftScene() {
  playerLiftSceneHook = [](const std::string& source, const std::string& stemsFolder,
                           const std::string& title) -> std::optional<TALVENNeutralScene> {
    const std::vector<TALVENLiftStem> stems = liftStereoToLRMSStems(source, stemsFolder);
    // No stems means there is no scene to make. The caller gets nullopt rather than an empty scene
    // and can tell the two apart.
    if (stems.empty()) return std::nullopt;
    return makeLiftStemScene(stems, title);
  };
}

void registerLiftWindows(TALVENWindowRegistry& windows) {
  // One weak opener is copied into three of the builders. After the registry is gone, opening a
  // window through it does nothing.
  const auto opener = [registry = QPointer<TALVENWindowRegistry>(&windows)](const QString& id) {
    if (registry) registry->open(id);
  };
  windows.registerContent(QStringLiteral("liftHub"), [opener](const TALVENWindowContext&) -> QWidget* {
    return new LiftHubView(opener);
  });
  windows.registerContent(QStringLiteral("liftSplit"), [opener](const TALVENWindowContext& context) -> QWidget* {
    return new LiftSplitView(std::make_unique<LiftSplitModel>(
        *context.edit, TALVENDistributionStore::shared(), LiftSplitConfig::shared(), LiftSplitModel::Services{opener}));
  });
  windows.registerContent(QStringLiteral("distEditor"), [](const TALVENWindowContext&) -> QWidget* {
    return new DistributionEditorView(TALVENDistributionStore::shared());
  });
  windows.registerContent(QStringLiteral("stemSplitTools"), [opener](const TALVENWindowContext& context) -> QWidget* {
    return new StemSplitToolsView(std::make_unique<StemSplitToolsModel>(*context.edit), opener);
  });
}
