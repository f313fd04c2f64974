#pragma once
// Fills every engine, mixer and main-window call of a project context with a
// recorder that writes one line per call ("engine.setVolume trk_a 1"), in call
// order, numbers in their short form; and a project made on such a context.
// Header only.
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "recording_context.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

struct CallLog {
  std::vector<std::string> calls;

  template <typename... Args>
  void add(const char* name, const Args&... args) {
    std::ostringstream line;
    line << name;
    ((line << ' ' << args), ...);
    calls.push_back(line.str());
  }

  void attach(EditProjectContext& c) {
    EditEngine& e = c.engine;
    e.setPosition.fill([this](const std::string& id, float x, float y, float z) { add("engine.setPosition", id, x, y, z); });
    e.setVolume.fill([this](const std::string& id, float v) { add("engine.setVolume", id, v); });
    e.setMuted.fill([this](const std::string& id, bool on) { add("engine.setMuted", id, on); });
    e.setSolo.fill([this](const std::string& id, bool on) { add("engine.setSolo", id, on); });
    e.reloadTrackAudio.fill([this](const std::string& id, bool fold) { add("engine.reloadTrackAudio", id, fold); });
    e.setSpread.fill([this](const std::string& id, float s) { add("engine.setSpread", id, s); });
    e.setTrackFocus.fill([this](const std::string& id, float f) { add("engine.setTrackFocus", id, f); });
    e.routeBeds.fill([this] { add("engine.routeBeds"); });
    EditMixer& m = c.mixer;
    m.setGain.fill([this](const std::string& key, float g) { add("mixer.setGain", key, g); });
    m.setMuted.fill([this](const std::string& key, bool on) { add("mixer.setMuted", key, on); });
    m.setSolo.fill([this](const std::string& key, bool on) { add("mixer.setSolo", key, on); });
    m.setEnabled.fill([this](const std::string& key, bool on) { add("mixer.setEnabled", key, on); });
    m.setFades.fill([this](const std::string& key, double in, double out, const std::string& inCurve,
                           const std::string& outCurve) { add("mixer.setFades", key, in, out, inCurve, outCurve); });
    m.pushFades.fill([this](const std::string& key) { add("mixer.pushFades", key); });
    EditCallbacks& cb = c.callbacks;
    cb.selectionChanged.fill([this](const std::string& id) { add("selectionChanged", id.empty() ? "none" : id); });
    cb.transportReset.fill([this] { add("transportReset"); });
    cb.projectChanged.fill([this] { add("projectChanged"); });
    cb.objectUpdate.fill([this](const std::string& id, float x, float y, float z, float v) {
      add("objectUpdate", id, x, y, z, v);
    });
  }
};

// A project on a recording context whose calls the log records, holding the
// tracks given; its folder is the given one (else the session folder).
struct RecordedProject {
  ContextRecorder rec;
  CallLog log;
  std::unique_ptr<EditProject> project;
  explicit RecordedProject(EditTracks tracks, const QString& folder = {}) {
    EditProjectContext c = rec.context();
    if (!folder.isEmpty()) c.sessionFolder = folder;
    log.attach(c);
    project = std::make_unique<EditProject>(std::move(c));
    project->setTracks(std::move(tracks));
  }
  EditProject& p() { return *project; }
  const EditPlayerState& player() { return project->context().player; }
  const EditTrack& at(size_t i) { return project->tracks().at(i); }
};
