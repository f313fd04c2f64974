#pragma once
// One studio per user: the first start listens on a local socket of this user
// (in XDG_RUNTIME_DIR, else the private temporary base); a later start hands
// its documents over that socket and ends. Main thread.
#include <QObject>
#include <QStringList>
#include <functional>

class QLocalServer;

// The documents among command-line arguments as absolute paths, in order:
// file paths (relative ones against dir) and file: URLs (a desktop file's %U);
// other URLs and empty arguments are left out.
QStringList documentArguments(const QStringList& arguments, const QString& dir);

// The socket's path for this user.
QString instanceSocketPath();

// Hands paths to the studio already running; false when none answers in time.
bool handOverToRunningInstance(const QStringList& paths, int timeoutMs = 3000);

class TALVENInstanceChannel : public QObject {
  Q_OBJECT
 public:
  // received gets every hand-over's absolute paths (an empty list when a
  // start brought no documents); anything else a client sends is dropped.
  explicit TALVENInstanceChannel(std::function<void(const QStringList&)> received, QObject* parent = nullptr);
  // Listens, replacing a socket a crashed studio left behind. False when the
  // socket cannot be made.
  bool listen(const QString& path = instanceSocketPath());

 private:
  std::function<void(const QStringList&)> received_;
  QLocalServer* server_;
};
