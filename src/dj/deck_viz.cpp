/*
 * Keeps each deck's ball list and colour setting and turns them into what the monitor and the
 * mixer need. publishDeckObjects copies the loaded decks' balls into djDeckObjects, from which the
 * key maps, the scene's balls and playerSceneObjects follow. Colour questions then run from object
 * key to slot to setting, so after a change to the lists the maps must be rebuilt before the
 * answers fit. applyDeckMorph reads the same lists and moves only the balls found there.
 */
#include "dj/deck_viz.h"

#include "app/color_hex.h"
#include "app/shell_scene.h"
#include "dj/deck_morph.h"
#include "dj/dj_engine.h"
#include "mixer/voice_mixer.h"
#include "platform/thread_checks.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Null in two cases: the key belongs to no listed deck, or its deck has no setting. The pointer
// leads into deckVizRegistry, so it must not outlive the entry.
const TLVDeckViz* vizOfKey(const std::string& key) {
  const auto slot = deckOfObjectKey.find(key);
  if (slot == deckOfObjectKey.end()) return nullptr;
  const auto viz = deckVizRegistry.find(slot->second);
  return viz == deckVizRegistry.end() ? nullptr : &viz->second;
}

int64_t indexOfKey(const std::string& key) {
  const auto it = deckObjectIndex.find(key);
  return it == deckObjectIndex.end() ? 0 : it->second;
}

// Whole twentieths of a level 0 … 1, truncated.
int twentieths(float level) {
  // NaN counts as full level, since clamp would let it through and its conversion to int is
  // undefined. A level of 0.37 gives 7.4 and so 7.
  const float x = std::isnan(level) ? 1.0f : std::clamp(level, 0.0f, 1.0f);
  return static_cast<int>(x * 20.0f);
}

}  // namespace

void setDeckViz(DJSlot slot, const std::optional<std::string>& colorMode, const std::optional<std::string>& hex,
                std::optional<bool> pump) {
  TALVEN_ASSERT_MAIN_THREAD();
  const std::string letter = djSlotText(slot);
  const auto found = deckVizRegistry.find(letter);
  TLVDeckViz viz = found == deckVizRegistry.end() ? TLVDeckViz{} : found->second;
  if (colorMode) viz.colorMode = *colorMode;
  if (hex) viz.hex = *hex;
  if (pump) viz.pump = *pump;
  deckVizRegistry[letter] = std::move(viz);
  if (deckSpaceScene) deckSpaceScene->refreshBallStyle();
}

void publishDeckObjects(const TALVENDJEngine& engine) {
  TALVEN_ASSERT_MAIN_THREAD();
  for (const DJSlot slot : djSlots) {
    std::vector<TLVDeckObject> list;
    // A deck that is not loaded stores an empty list, which drops its former balls from the maps.
    if (engine.isLoaded(slot)) {
      const std::vector<TALVENDeckBall>& balls = engine.decks.at(slot).deck->balls;
      for (size_t i = 0; i < balls.size(); ++i)
        list.push_back({balls[i].id, static_cast<int64_t>(i) + 1, {balls[i].x, balls[i].y, balls[i].z}});
    }
    djDeckObjects[djSlotText(slot)] = std::move(list);
    rebuildDeckKeyMaps();
    pushDeckObjectsToSpace();
  }
  playerSceneObjects.clear();
  for (const DJSlot slot : djSlots)
    for (const TLVDeckObject& object : djDeckObjects[djSlotText(slot)]) playerSceneObjects.push_back(object.key);
}

void rebuildDeckKeyMaps() {
  TALVEN_ASSERT_MAIN_THREAD();
  deckOfObjectKey.clear();
  deckObjectIndex.clear();
  for (const auto& [slot, objects] : djDeckObjects)
    for (size_t j = 0; j < objects.size(); ++j) {
      deckOfObjectKey[objects[j].key] = slot;
      deckObjectIndex[objects[j].key] = static_cast<int64_t>(j);
    }
}

void pushDeckObjectsToSpace() {
  TALVEN_ASSERT_MAIN_THREAD();
  if (!deckSpaceScene) return;
  std::vector<std::pair<std::string, int64_t>> balls;
  for (const DJSlot slot : djSlots)
    if (const auto it = djDeckObjects.find(djSlotText(slot)); it != djDeckObjects.end())
      for (const TLVDeckObject& object : it->second) balls.emplace_back(object.key, object.number);
  deckSpaceScene->rebuildObjects(balls);
  deckSpaceScene->refreshBallStyle();
}

QColor deckColorVariant(const std::string& hex, int64_t n) {
  const QColor colour = nsColorFromHex(QString::fromStdString(hex)).toRgb();
  const QColor hsv = colour.toHsv();
  if (!hsv.isValid()) return colour;
  // The second remainder keeps a negative n within 0 … 5: -1 gives 5. For 16C6D9, about 0.90
  // saturated and 0.85 bright, n = 2 gives 0.76 and 0.67, while n = 5 would fall to 0.40
  // brightness and is held at 0.42.
  const double k = static_cast<double>(((n % 6) + 6) % 6);
  const double s = std::max(std::min(hsv.hsvSaturationF() - 0.07 * k, 1.0), 0.35);
  const double b = std::max(std::min(hsv.valueF() - 0.09 * k, 1.0), 0.42);
  return QColor::fromHsvF(hsv.hsvHueF(), static_cast<float>(s), static_cast<float>(b), 1.0f);
}

bool deckBallOwns(const std::string& key) { return vizOfKey(key) != nullptr; }

bool deckBallPumps(const std::string& key) {
  const TLVDeckViz* viz = vizOfKey(key);
  // A key without a deck setting pumps by default.
  return viz ? viz->pump : true;
}

QColor deckBallColor(const std::string& key, const QColor& palette, float level) {
  const TLVDeckViz* viz = vizOfKey(key);
  if (!viz) return palette;
  if (viz->colorMode == "level") return levelColor(level);
  if (viz->colorMode == "palette") return palette;
  if (viz->colorMode == "single") return nsColorFromHex(QString::fromStdString(viz->hex));
  return deckColorVariant(viz->hex, indexOfKey(key));
}

std::string deckBallColorKey(const std::string& key, float level) {
  const auto slot = deckOfObjectKey.find(key);
  const TLVDeckViz* viz = vizOfKey(key);
  if (!viz) return {};
  if (viz->colorMode == "level") return "dl" + std::to_string(twentieths(level));
  // slot can be dereferenced here: vizOfKey returned a setting, so it found the same key in
  // deckOfObjectKey.
  return slot->second + viz->colorMode + viz->hex + std::to_string(indexOfKey(key));
}

void applyDeckMorph(DJSlot slot, const std::string& shape, float amount, TALVENVoiceMixer& mixer) {
  TALVEN_ASSERT_MAIN_THREAD();
  const auto it = djDeckObjects.find(djSlotText(slot));
  if (it == djDeckObjects.end()) return;
  const std::vector<TLVDeckObject>& objects = it->second;
  for (size_t i = 0; i < objects.size(); ++i) {
    // The morph starts from the stored base and not from the current position, so repeated calls
    // do not add up and amount 0 brings the ball home. The list position i is what scatter hashes.
    const TALVENPosition p = morphShape(shape, i, objects[i].base, amount);
    mixer.setPosition(objects[i].key, p.x, p.y, p.z);
    if (deckSpaceScene) deckSpaceScene->moveObject(objects[i].key, p.x, p.y, p.z);
  }
}
