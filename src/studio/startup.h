#pragma once
// Starting the studio: the documents of the command line, the hand-over to a
// studio already running, the wiring, the application and its main window.
#include <QStringList>
#include <functional>

class QApplication;
class TALVENStudioApp;
struct TALVENStartupServices;

// The program's services for the application's start-up.
TALVENStartupServices programStartupServices();

// Fills the slots of the later folders' views and registers every window of
// the program with the application's registry (the main window's quit request
// is the application's termination request). Once per application, before its
// body() shows the main window.
void registerProgramWindows(TALVENStudioApp& studio);

// True when Qt can reach a display: a platform chosen by QT_QPA_PLATFORM, an X
// display or a Wayland display.
bool displayAvailable();

// Where the studio's log keeps every line: TALVEN/talven-studio.log in
// $XDG_STATE_HOME (~/.local/state).
QString studioLogFile();

// Runs the studio until it quits and gives its exit status; arguments are the
// command line's documents (paths or file: URLs) and --verbose, which shows
// every log line on the terminal (else warnings and errors only). When a studio of this user
// is running already, hands it the documents and gives 0. started runs once
// the main window is shown (the screens program and tests use it).
int runStudio(QApplication& app, const QStringList& commandLine,
              const std::function<void(TALVENStudioApp&)>& started = {});
