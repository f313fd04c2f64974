#pragma once
// A real inspector over a recorded project: a rig of its own, the collapsed
// list in a local text, the two callbacks counted and a level set by the test.
#include "app/studio_model.h"
#include "engine/speaker_rig.h"
#include "inspector/edit_inspector_view.h"
#include "inspector/inspector_section.h"
#include "project/call_log.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>
#include <memory>

struct InspectorFixture {
  explicit InspectorFixture(EditTracks tracks, const QString& folder = {}) : project(std::move(tracks), folder) {}

  EditInspectorView& open(const std::string& trackId) {
    view.reset();
    const std::optional<size_t> index = project.p().trackIndex(trackId);
    EXPECT_TRUE(index.has_value()) << trackId;
    InspectorPanelInputs inputs{.track = project.at(*index),
                                .edit = project.p(),
                                .model = model,
                                .rig = rig,
                                .onSceneSync = [this] { ++sceneSyncs; },
                                .onPush = [this](const std::string& id) { pushes.push_back(id); },
                                .openWindow = {},
                                .closedRaw = [this] { return closed; },
                                .setClosedRaw = [this](const QString& value) { closed = value; }};
    view = std::make_unique<EditInspectorView>(inputs, [this](const std::string&) { return level; });
    view->resize(360, 900);
    view->show();
    return *view;
  }

  template <typename T = QWidget>
  T* find(const char* name) {
    T* found = view->body()->findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  InspectorSection* section(const char* id) {
    return view->body()->findChild<InspectorSection*>(QStringLiteral("section_") + QLatin1String(id));
  }
  std::vector<QString> sectionIds() {
    std::vector<QString> ids;
    for (auto* s : view->body()->findChildren<InspectorSection*>())
      ids.push_back(s->objectName().mid(QStringLiteral("section_").size()));
    return ids;
  }
  // Runs the deferred deletion of a replaced body.
  void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  testenv::BundleLanguage english{QStringLiteral("en")};
  RecordedProject project;
  StudioModel model{StudioModelServices{}};
  SpeakerRig rig;
  QString closed;
  int sceneSyncs = 0;
  std::vector<std::string> pushes;
  float level = 0;
  std::unique_ptr<EditInspectorView> view;
};

inline EditTrack makeTrack(const char* id, const char* name, const char* type, int64_t channels = 1) {
  EditTrack t;
  t.id = id;
  t.name = name;
  t.type = type;
  t.sourceChannels = channels;
  return t;
}
