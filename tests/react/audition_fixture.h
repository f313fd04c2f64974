#pragma once
// Rehearsal under test: a scripted stem player, a recording space monitor and
// a stepped clock for delayed work, over the reaction harness's editing
// project, with a rehearsal controller of its own on the shared bus, scene
// state and remote. Header only; main thread.
#include "react/action_remote.h"
#include "react/react_audition.h"
#include "react/scene_state.h"
#include "react/stem_preview.h"
#include "react/trigger_bus.h"
#include "reaction_harness.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace reacttest {

class ScriptedPlayer : public TALVENStemPreview {
 public:
  bool spatialize() const override { return spatialized; }
  void setSpatialize(bool on) override { spatialized = on; }
  void load(const std::string& path) override {
    loads.push_back(path);
    ++generation;
    time = 0;
    playing = readable;
  }
  void pause() override {
    ++pauses;
    playing = false;
  }
  void seek(double seconds) override {
    seeks.push_back(seconds);
    time = seconds;
  }
  double currentTime() const override { return time; }
  bool isPlaying() const override { return playing; }
  float volume() const override { return volume_; }
  void setVolume(float volume) override { volume_ = volume; }
  double sampleRate() const override { return rate; }
  int64_t totalFrames() const override { return 480000; }
  void setSourcePosition(TALVENPosition position) override { source = position; }
  uint64_t loadGeneration() const override { return generation; }

  bool spatialized = false, playing = false, readable = true;
  double time = 0;
  double rate = 48000;
  float volume_ = 0.8f;
  int pauses = 0;
  uint64_t generation = 0;
  std::vector<std::string> loads;
  std::vector<double> seeks;
  std::optional<TALVENPosition> source;
};

struct Move {
  std::string id;
  TALVENPosition at;
};

// The controller wired to the scripted player, a recording scene and a
// stepped clock for its delayed work; everything put back afterwards.
class AuditionFixture : public ReactionHarness {
 public:
  AuditionFixture() : defaultRunLater_(audition.runLater) {
    audition.player = &player;
    audition.highlightAudition.fill([this](const std::string& id, float r, float g, float b) {
      highlights.push_back(id);
      colour = {r, g, b};
    });
    audition.clearAudition.fill([this] { ++clears; });
    audition.moveObject.fill([this](const std::string& id, float x, float y, float z) { moves.push_back({id, {x, y, z}}); });
    audition.runLater = [this](double delay_ms, std::function<void()> work) { later(delay_ms, std::move(work)); };
  }
  ~AuditionFixture() {
    audition.stop();
    audition.player = nullptr;
    audition.highlightAudition.clear();
    audition.clearAudition.clear();
    audition.moveObject.clear();
    audition.runLater = defaultRunLater_;
    if (audition.muted()) audition.toggleMute();
    audition.setLevel(0.8f);
  }

  // A spatial object whose audio file lies in the project's "tracks".
  EditTrack& addRehearsed(const std::string& id, ActionSequence steps = {}, const std::string& action = "app.go") {
    EditTrack& t = addObject(id, action, std::move(steps));
    t.filename = id + ".wav";
    t.patternOn = false;
    writeFile(edit.projectDir() + QStringLiteral("/tracks/") + QString::fromStdString(t.filename));
    return t;
  }
  static void writeFile(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("RIFF");
  }
  void start(const std::string& id) { audition.start(track_(id), edit.projectDir(), edit); }
  // A frame with the player's clock advanced by seconds first.
  void frame(double seconds = 1.0 / 30) {
    player.time += seconds;
    audition.tick();
  }
  // Delayed work on the fixture's stepped clock.
  void later(double delay_ms, std::function<void()> work) { pending_.push_back({now_ms_ + delay_ms, std::move(work)}); }
  // Runs the delayed work that is due within the next milliseconds, in order.
  void advance(double ms) {
    now_ms_ += ms;
    std::stable_sort(pending_.begin(), pending_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    while (!pending_.empty() && pending_.front().first <= now_ms_ + 1e-9) {
      auto work = std::move(pending_.front().second);
      pending_.erase(pending_.begin());
      work();
    }
  }
  static std::optional<float> bus(const std::string& key) {
    const TALVENReactSnapshot& values = TALVENTriggerBus::shared().snapshot();
    const auto it = values.find(key);
    return it != values.end() ? std::optional<float>(it->second) : std::nullopt;
  }

  TALVENReactAudition audition{TALVENTriggerBus::shared(), TALVENSceneState::shared(), TALVENActionRemote::shared()};
  ScriptedPlayer player;
  std::vector<std::string> highlights;
  std::array<float, 3> colour{};
  int clears = 0;
  std::vector<Move> moves;

 private:
  std::function<void(double, std::function<void()>)> defaultRunLater_;
  double now_ms_ = 0;
  std::vector<std::pair<double, std::function<void()>>> pending_;
};

}  // namespace reacttest
