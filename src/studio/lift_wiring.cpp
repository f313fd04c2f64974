#include "lift/lift_scene.h"
#include "player/player_import_cache.h"
#include "studio/wiring.h"

void wireLiftScene() {
  playerLiftSceneHook = [](const std::string& source, const std::string& stemsFolder,
                           const std::string& title) -> std::optional<TALVENNeutralScene> {
    const std::vector<TALVENLiftStem> stems = liftStereoToLRMSStems(source, stemsFolder);
    if (stems.empty()) return std::nullopt;
    return makeLiftStemScene(stems, title);
  };
}
