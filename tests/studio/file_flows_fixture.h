#pragma once
// The main view over a detached project with the program's slots registered,
// scripted dialogs, a studio model whose engine only records what it was to
// open, and recorders for the transport. The texts are the keys themselves,
// except the folder question's, which shows its two arguments.
#include "app/headless_scene.h"
#include "app/studio_model.h"
#include "core/localized_text.h"
#include "core/prefs.h"
#include "core/scripted_dialogs.h"
#include "core/slots.h"
#include "engine/speaker_rig.h"
#include "mainwindow/studio_content_view.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "studio/wiring.h"
#include "support/test_env.h"

#include <QDir>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class FileFlows : public ::testing::Test {
 protected:
  void SetUp() override {
    // The gate the registration queues would wait for a click.
    TALVENPrefs::shared().setTermsAccepted(QStringLiteral("1.0"));
    languageLookup.fill([](const QString& key) {
      return key == QLatin1String("folder_ask_msg") ? QStringLiteral("%1|%2") : key;
    });
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
    edit = makeProject();
    StudioModelServices modelServices;
    modelServices.open = [this](const std::string& path) {
      modelOpened.push_back(QString::fromStdString(path));
      return true;
    };
    modelServices.prepare = [] { return true; };
    modelServices.spaceMonitor = &hub;
    modelServices.scene = std::make_unique<HeadlessScene>();
    model = std::make_unique<StudioModel>(std::move(modelServices));
    StudioContentServices services;
    services.spaceMonitor = &hub;
    services.mixerStop = [this] {
      playing = false;
      calls << QStringLiteral("stop");
    };
    services.mixerResetObjects = [this] { calls << QStringLiteral("reset"); };
    services.closeEngine = [this] { calls << QStringLiteral("close"); };
    services.openWindow = [this](const QString& id) { windowsOpened << id; };
    services.trackRows = studioContentServices(hub).trackRows;  // the program's track list
    view = std::make_unique<StudioContentView>(*edit, *model, TALVENPrefs::shared(), SpeakerRig::shared(),
                                               std::move(services));
    registerSlots(*view);
    // The project works in the session folder, as the program's does at start.
    edit->resetProject(edit->context().sessionFolder);
  }
  void TearDown() override {
    view.reset();
    model.reset();
    edit.reset();
    setTalvenDialogs(nullptr);
    languageLookup.clear();
  }

  // A detached project whose mixer plays while `playing` says so.
  std::unique_ptr<EditProject> makeProject() {
    EditProjectContext context = makeDetachedEditContext();
    context.mixer.isPlaying.fill([this] { return playing; });
    return std::make_unique<EditProject>(std::move(context));
  }

  static std::string folder() { return testenv::scratchFolder("file_flows"); }

  // Half a second of a tone, mono 24-bit, made by sox at the rate given.
  static QString soxFile(const std::string& name, int rate = 48000) {
    const std::string path = folder() + "/" + name + ".wav";
    testenv::commandOutput("sox -n -r " + std::to_string(rate) + " -c 1 -b 24 '" + path + "' synth 0.5 sine 440");
    return QString::fromStdString(path);
  }

  // A package of the given tracks' count, titled, whose first track may carry a stem role.
  QString makePackage(const std::string& name, int trackCount, const std::string& title = "Demo",
                      const std::string& role = {}) {
    std::unique_ptr<EditProject> source = makeProject();
    for (int i = 0; i < trackCount; ++i) source->importAudioFile(soxFile(name + "_" + std::to_string(i)));
    EditTracks tracks = source->tracks();
    if (!role.empty()) tracks.front().role = role;
    source->setTracks(tracks);
    source->setTitle(title);
    const QString path = QString::fromStdString(folder() + "/" + name + ".tlv");
    EXPECT_TRUE(source->savePackage(path));
    return path;
  }

  // Tracks imported into the view's project; clean when asked.
  void addTracks(int count, bool clean) {
    for (int i = 0; i < count; ++i) edit->importAudioFile(soxFile("own_" + std::to_string(i)));
    ASSERT_EQ(edit->tracks().size(), static_cast<size_t>(count));
    if (clean) edit->autosave();
    ASSERT_EQ(edit->dirty(), !clean);
  }

  // Runs the event loop until the package open started has ended; its
  // completion runs in the same main-thread step that ends the loading.
  bool waitForOpen() {
    return testenv::processEventsUntil([this] { return !edit->isLoading(); }, 30000);
  }

  QStringList projectFiles() const {
    QStringList files;
    for (const QString& sub : {QString(), QStringLiteral("/tracks")})
      files << QDir(edit->projectDir() + sub).entryList(QDir::Files, QDir::Name);
    return files;
  }

  ScriptedDialogs::Script script;
  HeadlessSpaceMonitor hub;
  bool playing = false;
  QStringList calls;
  QStringList windowsOpened;
  QStringList modelOpened;
  std::unique_ptr<EditProject> edit;
  std::unique_ptr<StudioModel> model;
  std::unique_ptr<StudioContentView> view;
};
