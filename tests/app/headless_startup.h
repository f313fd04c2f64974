#pragma once
// Start-up services for a whole application in a test: a detached project, a
// studio model over the state-only scene, the caller's settings and no audio.
#include "app/headless_scene.h"
#include "app/studio_app.h"
#include "app/studio_model.h"
#include "core/prefs.h"
#include "project/edit_context.h"
#include "project/edit_project.h"

#include <memory>
#include <optional>

inline TALVENStartupServices headlessStartupServices(TALVENPrefs& prefs) {
  TALVENStartupServices services;
  services.makeEditProject = [] { return std::make_unique<EditProject>(makeDetachedEditContext()); };
  services.makeStudioModel = [](EditProject&) {
    StudioModelServices model;
    model.scene = std::make_unique<HeadlessScene>();
    return std::make_unique<StudioModel>(std::move(model));
  };
  services.prefs = [&prefs]() -> TALVENPrefs& { return prefs; };
  services.openFileLimits = {[] { return std::optional<OpenFileLimits>(); }, [](const OpenFileLimits&) {}};
  services.voiceMixer = [] {};
  services.setPlaybackBuffer = [](uint32_t) {};
  return services;
}
