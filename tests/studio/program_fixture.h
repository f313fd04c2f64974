#pragma once
// The studio as talven-studio brings it up, inside the test process: every
// shared object wired (wireProgram), the application with the program's
// start-up services but no update check, every window registered
// (registerProgramWindows) and the main window shown. The terms are accepted,
// so no gate waits for a click. The program's objects stay for the process,
// which may run many tests one after another: the fixture starts as a first
// start does and hands back what a test chose on its audio server; the
// application and its windows go with the fixture.
#include "app/studio_app.h"
#include "app/studio_model.h"
#include "app/warning_chip.h"
#include "core/audio_loaded.h"
#include "core/localized_text.h"
#include "core/play_queue.h"
#include "core/player_state.h"
#include "core/prefs.h"
#include "dj/midi_service.h"
#include "dj/setlists.h"
#include "engine/speaker_rig.h"
#include "mainwindow/studio_content_view.h"
#include "mixer/output_engine.h"
#include "mixer/transport.h"
#include "mixer/voice_mixer.h"
#include "player/music_library.h"
#include "player/player_av_engine.h"
#include "project/delivery_export.h"
#include "project/edit_project.h"
#include "studio/startup.h"
#include "studio/wiring.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

// The settings' language as it was when this was made, chosen again when it
// ends: the settings outlive the studio, so that a test which switches the
// language hands the next test of the process the one it found.
class LanguageKept {
 public:
  LanguageKept() : language_(TALVENPrefs::shared().language()) {}
  ~LanguageKept() { TALVENPrefs::shared().setLanguage(language_); }
  LanguageKept(const LanguageKept&) = delete;
  LanguageKept& operator=(const LanguageKept&) = delete;

 private:
  QString language_;
};

class RunningStudio {
 public:
  RunningStudio() {
    // A first start: no audio loaded yet, only the built-in speaker rigs and a
    // music library whose one setlist, the empty library, is the active one
    // (the play tab fills an empty queue from it), whatever earlier tests of
    // the process loaded, saved and chose.
    audioLoadedSinceLaunch = false;
    // Nor has this studio's main window given the engine a project yet: the
    // streamable export compares the project's track count with the one last
    // given, and would refuse for a project of an earlier test's window.
    lastFedTrackCount = -1;
    QDir(SpeakerRig::rigsFolder()).removeRecursively();
    QDir(musicLibraryRoot()).removeRecursively();
    TALVENSetlists::shared().scan();
    wireProgram();
    TALVENPrefs::shared().setTermsAccepted(QStringLiteral("1.0"));
    TALVENStartupServices services = programStartupServices();
    services.updateCheck.reset();
    studio_ = std::make_unique<TALVENStudioApp>(std::move(services));
    registerProgramWindows(*studio_);
    main_ = studio_->body();
    if (!QTest::qWaitForWindowExposed(main_)) ADD_FAILURE() << "the main window was not shown";
  }
  ~RunningStudio() {
    // Nothing of ours plays on once the test's audio server is handed back,
    // and no client of the MIDI service or the media player stays on it:
    // libjack would tie every client this process opens later, on the next
    // test's server, to this one.
    TALVENMixerTransport::shared().stop();
    // The stop's rewind reaches the playhead with the output's next block: the
    // output stops after it, or the next studio would start where this one
    // played to (the running program's output never stops after a stop).
    TALVENOutputEngine& output = TALVENOutputEngine::shared();
    const TALVENVoiceMixer& mixer = TALVENVoiceMixer::shared();
    if (output.isRunning())
      testenv::processEventsUntil([&] { return mixer.masterPlayhead.load() == mixer.loopStartFrame(); }, 5000);
    output.stopEngine();
    TALVENMIDI::shared().close();
    PlayerAVEngine::shared().stop();
    PlayerAVEngine::shared().closeOutput();
    // The play queue is the process's, not the studio's: the next test's play
    // tab finds it empty, without repeat or shuffle, as a first start does.
    talvenQueueClear();
    setRepeatMode(TALVENRepeatMode::off);
    setShuffleOn(false);
    // The output device a test chose names its server or recorder: the next
    // test starts on the default device, as a first start does. The switch
    // settles here, not in the next test: while it settles the engine takes
    // no change of the output for one, and would miss that test's server.
    TALVENPrefs::shared().setOutputDevice(QString());
    if (selectedOutputDevice != 0) {
      output.setOutputDevice(0);
      testenv::processEventsUntil([] { return false; }, 1000);
    }
    // Panels a view replaced wait for the event loop to delete them, outside the
    // window: they go while the project they show is still there, not in the
    // next test, whose rig and language changes would reach them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    studio_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  RunningStudio(const RunningStudio&) = delete;
  RunningStudio& operator=(const RunningStudio&) = delete;

  TALVENStudioApp& app() { return *studio_; }
  EditProject& edit() { return studio_->edit(); }
  StudioModel& model() { return studio_->model(); }
  QWidget& mainWindow() { return *main_; }
  // The output's warning as the studio shows it from its engine's first poll
  // on, a second after the start: for a picture taken sooner on a slow machine.
  void showOutputWarningAsAfterStart() {
    TALVENOutputEngine::shared().pollConfiguration();
    main_->findChild<StudioContentView*>()->outputWarningChip().refresh();
  }

  // The menu bar's item whose text is the key's, in any menu.
  QAction* menuItem(const char* key) const {
    const QString text = talvenLocalized(QString::fromLatin1(key));
    for (QAction* menu : studio_->menuBar()->actions())
      if (menu->menu())
        for (QAction* item : menu->menu()->actions())
          if (item->text() == text) return item;
    return nullptr;
  }

  // The project as a streamable package (PCM 24-bit), exported by the
  // program's own writer on a worker thread, as the export hub runs it, while
  // this thread serves the job's hops to the project. True when it was written.
  bool exportStreamable(const QString& path) {
    TLVDeliveryConfig config;
    config.codec = "pcm24";
    std::atomic<int> result{-1};
    std::thread job([&] { result = exportDelivery(edit(), path, config, {}) ? 1 : 0; });
    testenv::processEventsUntil([&] { return result.load() >= 0; }, 120000);
    job.join();
    return result.load() == 1;
  }

  // A mono 48 kHz 24-bit tone of the given length, made by sox.
  static QString toneFile(const std::string& name, double seconds, int hz) {
    const std::string path = testenv::scratchFolder("program") + "/" + name + ".wav";
    testenv::commandOutput("sox -n -r 48000 -c 1 -b 24 '" + path + "' synth " + testenv::fixedText(seconds, 2) +
                           " sine " + std::to_string(hz) + " gain -20");
    return QString::fromStdString(path);
  }

 private:
  std::unique_ptr<TALVENStudioApp> studio_;
  QWidget* main_ = nullptr;
};
