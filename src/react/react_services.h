#pragma once
// What the reaction editor and the reactor's pads reach of the reactive
// runtime: the trigger bus their pads write, the scene state their panic
// clears, the rehearsal controller and the preset library. The composition
// root builds it once and hands it to each view it makes. Main thread.
class TALVENPresetLibrary;
class TALVENReactAudition;
class TALVENSceneState;
class TALVENTriggerBus;

struct ReactServices {
  TALVENTriggerBus& bus;
  TALVENSceneState& scene;
  TALVENReactAudition& audition;
  TALVENPresetLibrary& presets;
};
