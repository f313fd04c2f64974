/*
 * Takes the program from its command line to the event loop. runStudio sets up logging, then
 * offers its documents to a running instance and ends there if they are taken. Otherwise it wires
 * the program, builds the application from the factories of programStartupServices, registers the
 * windows and listens for later starts. Only then do documents and the main window follow, since
 * both rely on that wiring.
 */
#include "studio/startup.h"

#include "app/desktop_integration.h"
#include "app/instance_channel.h"
#include "app/studio_app.h"
#include "app/studio_model.h"
#include "core/log_output.h"
#include "core/prefs.h"
#include "core/slots_handover.h"
#include "engine/engine.h"
#include "engine/speaker_rig.h"
#include "mixer/output_engine.h"
#include "mixer/voice_mixer.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "studio/wiring.h"

#include <QApplication>
#include <QDir>
#include <cstdio>

TALVENStartupServices programStartupServices() {
  TALVENStartupServices services;
  services.makeEditProject = [] {
    EditProjectContext context = makeSharedEditContext();
    // Wiring comes before the move below, which hands the context over to the project. The engine
    // goes in as a weak pointer, which by itself does not keep it alive.
    wireEditContext(context, _TALVENEngine::shared().weak_from_this(), TALVENVoiceMixer::shared(),
                    SpeakerRig::shared());
    return std::make_unique<EditProject>(std::move(context));
  };
  // Needs a finished project: the receiver is wired to it first, then the model is built from that
  // project's context.
  services.makeStudioModel = [](EditProject& edit) {
    wireReactReceiver(edit);
    return makeStudioModel(edit.context(), spaceMonitorHub());
  };
  services.prefs = [] () -> TALVENPrefs& { return TALVENPrefs::shared(); };
  // Returns nothing; the call matters only for reaching the shared mixer.
  services.voiceMixer = [] { TALVENVoiceMixer::shared(); };
  services.setPlaybackBuffer = [](uint32_t frames) { TALVENOutputEngine::shared().setPlaybackBuffer(frames); };
  services.updateCheck = TALVENUpdateCheckSetup{};  // the maker's feed
  return services;
}

void registerProgramWindows(TALVENStudioApp& studio) {
  TALVENWindowRegistry& windows = studio.windows();
  wireWindowOpening(windows);
  wireTrackSheet(windows);
  wireTimeline();
  wireReactTab();
  wireReactorPads();
  wireConvertTab();
  wireToolsTab();
  wireInspector();
  wireRigFX(windows);
  wireMixerWindows(windows);
  wireLiveTapWindow(windows);
  registerSystemCheckWindow(windows);
  registerLoudnessCheckWindow(windows);
  registerProfileEditorWindow(windows);
  registerStemPlayerWindow(windows);
  wireStemServices(windows);
  registerStemWindows(windows);
  registerArrayWindows(windows);
  registerADMImportWindow(windows);
  registerBedImportWindows(windows);
  wireRigSheet(windows);
  registerProfileWindow(windows);
  registerSettingsWindow(windows);
  registerSpaceMonitorWindows(windows);
  wirePlayerMedia(windows);
  wirePlayerTab(windows);
  registerPathEditorWindow(windows);
  registerMainWindow(windows, [&studio] { studio.appDelegate().requestTermination(); });
  registerShortcutsWindow(windows);
  registerTransportWindows(windows);
  registerImportHubWindow(windows);
  registerExportHubWindow(windows);
  registerBatchExportWindow(windows);
  registerLiftWindows(windows);
}

bool displayAvailable() {
  // Only the variables are read, no connection is tried. Set but empty counts as unset, so
  // DISPLAY="" alone gives false.
  return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
         !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

QString studioLogFile() {
  // An empty variable falls back like an unset one; with /tmp/s the result is
  // /tmp/s/TALVEN/talven-studio.log.
  const QString state = qEnvironmentVariable("XDG_STATE_HOME");
  return (state.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/state") : state) +
         QStringLiteral("/TALVEN/talven-studio.log");
}

int runStudio(QApplication& app, const QStringList& commandLine, const std::function<void(TALVENStudioApp&)>& started) {
  // The terminal shows warnings and errors; the log file keeps every line.
  QStringList arguments = commandLine;
  // removeAll returns how many it removed, so a repeated flag is fine and none is left to be read
  // as a document.
  const bool verbose = arguments.removeAll(QStringLiteral("--verbose")) > 0;
  talvenSetLogQuiet(!verbose);
  if (!talvenSetLogFile(studioLogFile().toStdString()))
    std::fprintf(stderr, "talven Studio: cannot write the log file %s.\n", qPrintable(studioLogFile()));
  const QStringList documents = documentArguments(arguments, QDir::currentPath());
  // Must stay ahead of the wiring: a start that hands over returns before it builds an application
  // or opens a channel of its own.
  if (handOverToRunningInstance(documents)) return 0;

  // The main window's close asks the quit guard and quits itself; auxiliary
  // windows closing never end the application.
  app.setQuitOnLastWindowClosed(false);
  QGuiApplication::setDesktopFileName(QStringLiteral("talven-studio"));

  wireProgram();
  TALVENStudioApp studio(programStartupServices());
  registerProgramWindows(studio);
  // Declared after studio, so it is destroyed first and its callback never outlives the reference
  // it holds. An empty list, a later start without documents, brings up the main window.
  TALVENInstanceChannel channel([&studio](const QStringList& paths) {
    if (paths.isEmpty())
      showMainWindow();
    else
      studio.appDelegate().openURLs(paths);
  });
  // A failure here is only reported; this studio still runs.
  if (!channel.listen())
    std::fputs("talven Studio: cannot listen for documents from later starts.\n", stderr);
  installDesktopIntegration(QCoreApplication::applicationFilePath());
  if (TALVENOutputEngine::shared().outputDevices().empty())
    std::fputs("talven Studio: no audio server found; playback goes to the silent null device.\n", stderr);

  // Documents of the command line wait for the main view, which takes them over.
  if (!documents.isEmpty()) studio.appDelegate().openURLs(documents);
  studio.body();
  // An empty std::function would throw when called, hence the test. It runs before the event loop
  // is entered.
  if (started) started(studio);
  return app.exec();
}
