#pragma once
// The main window's root view over a detached project, a studio model on
// recording fakes with the headless scenes, and recorders for the engine and
// the hand-over, shown at the window's minimum size in English and the first
// theme.
#include "app/headless_scene.h"
#include "app/lang.h"
#include "app/studio_model.h"
#include "app/tab_handover.h"
#include "app/theme.h"
#include "app/theme_manager.h"
#include "core/prefs.h"
#include "engine/speaker_rig.h"
#include "mainwindow/studio_content_view.h"
#include "mainwindow/track_list_model.h"
#include "project/edit_context.h"
#include "project/edit_project.h"

#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <vector>

class ContentFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    TALVENLang::shared().setLanguage(QStringLiteral("en"));
    ThemeManager::shared().setTheme(TLVThemeCatalog::shared().themes().front());
    currentTab = TALVENMainTab::welcome;
    edit = std::make_unique<EditProject>(editContext());
    StudioModelServices modelServices;
    // A package "opens" as the test says; the engine is not involved.
    modelServices.open = [this](const std::string& path) {
      opened.push_back(path);
      return opensSucceed;
    };
    modelServices.prepare = [] { return true; };
    modelServices.spaceMonitor = &hub;
    modelServices.scene = std::make_unique<HeadlessScene>();
    model = std::make_unique<StudioModel>(std::move(modelServices));
    view = std::make_unique<StudioContentView>(*edit, *model, TALVENPrefs::shared(), SpeakerRig::shared(),
                                               services());
    view->resize(1040, 680);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  }
  void TearDown() override {
    view.reset();
    model.reset();
    edit.reset();
    tabHandoverSteps.stopVoiceMixer.clear();
    lastFedTrackCount = -1;
    resumeTime = -1.0;
    TALVENLang::shared().setLanguage(QStringLiteral("system"));
  }

  virtual EditProjectContext editContext() { return makeDetachedEditContext(); }
  virtual StudioContentServices services() {
    StudioContentServices s;
    s.seekEngine = [this](double t) { engineSeeks.push_back(t); };
    s.seekMixer = [](int64_t) {};
    s.spaceMonitor = &hub;
    s.trackRows = [](EditProject& project) {
      return std::make_unique<TrackFilterModel>(std::make_unique<TrackListModel>(project));
    };
    return s;
  }

  StudioContentState& state() { return view->state(); }
  void addTracks(int count) {
    EditTracks tracks;
    for (int i = 0; i < count; ++i) {
      EditTrack t;
      t.type = "spatial_object";
      t.number = i + 1;
      tracks.push_back(t);
    }
    edit->setTracks(tracks);
  }

  HeadlessSpaceMonitor hub;
  std::unique_ptr<EditProject> edit;
  std::unique_ptr<StudioModel> model;
  std::unique_ptr<StudioContentView> view;
  std::vector<double> engineSeeks;
  std::vector<std::string> opened;  // packages the model opened
  bool opensSucceed = true;
};
