#include "app/studio_model.h"
#include "app/window_registry.h"
#include "mixer/transport.h"
#include "player/player_tab_model.h"
#include "studio/wiring.h"
#include "transport/video_sync.h"

#include <QPointer>
#include <QUrl>

PlayerTabServices playerTabServices(TALVENWindowRegistry& windows, StudioModel& model) {
  PlayerTabServices services;
  services.stopMixer = [] { TALVENMixerTransport::shared().stop(); };
  services.openVideoSync = [](const QString& path) { TALVENVideoSync::shared().open(QUrl::fromLocalFile(path)); };
  services.closeVideoSync = [] { TALVENVideoSync::shared().close(); };
  QPointer<TALVENWindowRegistry> registry(&windows);
  services.openWindow = [registry](const QString& id) {
    if (registry) registry->open(id);
  };
  services.closeWindow = [registry](const QString& id) {
    if (!registry) return;
    if (QWidget* window = registry->window(id)) window->close();
  };
  QPointer<StudioModel> studio(&model);
  services.studioPrepared = [studio] { return studio && studio->isPrepared(); };
  return services;
}
