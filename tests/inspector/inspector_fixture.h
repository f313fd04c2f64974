#pragma once
// A real inspector over a recorded project: a rig of its own, the collapsed
// list in a local text, the two callbacks and the opened windows recorded, and
// a level set by the test.
#include "app/headless_scene.h"
#include "app/studio_model.h"
#include "app/theme_manager.h"
#include "app/value_field.h"
#include "engine/speaker_rig.h"
#include "inspector/edit_inspector_view.h"
#include "inspector/inspector_section.h"
#include "mainwindow/fill.h"
#include "project/call_log.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QScrollArea>
#include <QTest>
#include <memory>

// A studio model whose 3D scene only keeps what it is told.
inline StudioModelServices headlessModelServices() {
  StudioModelServices services;
  services.scene = std::make_unique<HeadlessScene>();
  return services;
}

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
                                .openWindow = [this](const QString& id) { openedWindows.push_back(id); },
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
  // Hands the open inspector to a frameless scroll pane on the surface colour,
  // of the given width and as tall as the inspector asks, and shows the pane.
  EditInspectorView& showInPane(QScrollArea& pane, int width = 330) {
    EditInspectorView& shown = *view.release();
    shown.hide();
    shown.setParent(nullptr);
    pane.setWidgetResizable(true);
    pane.setFrameShape(QFrame::NoFrame);
    fillWith(pane, themeColor(QStringLiteral("surface")));
    pane.setWidget(&shown);
    const int height = shown.hasHeightForWidth() ? shown.heightForWidth(width) : shown.sizeHint().height();
    pane.resize(width, height + 8);
    pane.show();
    return shown;
  }
  // Runs the deferred deletion of a replaced body.
  void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  testenv::BundleLanguage english{QStringLiteral("en")};
  RecordedProject project;
  StudioModel model{headlessModelServices()};
  SpeakerRig rig;
  QString closed;
  int sceneSyncs = 0;
  std::vector<std::string> pushes;
  std::vector<QString> openedWindows;
  float level = 0;
  std::unique_ptr<EditInspectorView> view;
};

// Types a value into a number field and commits it with Return.
inline void typeInto(ValueField* field, const QString& text) {
  ASSERT_NE(field, nullptr);
  field->setFocus();
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(field, text);
  QTest::keyClick(field, Qt::Key_Return);
}

inline EditTrack makeTrack(const char* id, const char* name, const char* type, int64_t channels = 1) {
  EditTrack t;
  t.id = id;
  t.name = name;
  t.type = type;
  t.sourceChannels = channels;
  return t;
}
