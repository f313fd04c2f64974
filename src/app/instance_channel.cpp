/*
 * Lets a second start pass its documents to the studio already running, over a local socket. The
 * sender tries handOverToRunningInstance first and starts its own channel when that returns false.
 * A message is UTF-8 paths, one per line, and ends when the sender disconnects, so the receiver
 * reads nothing out until then.
 */
#include "app/instance_channel.h"

#include "core/folders.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QUrl>

namespace {

// A hand-over is a few paths; more than this from a client is not ours.
constexpr qint64 maxHandOverBytes = 1 << 20;

}  // namespace

// Relative paths are resolved against dir: in /home/u, "a/../b.wav" becomes /home/u/b.wav. Local
// file URLs become paths, and arguments with any other "://" are dropped.
QStringList documentArguments(const QStringList& arguments, const QString& dir) {
  QStringList paths;
  for (const QString& argument : arguments) {
    if (argument.isEmpty()) continue;
    if (argument.startsWith(QLatin1String("file:"))) {
      const QUrl url(argument);
      if (url.isLocalFile() && !url.toLocalFile().isEmpty()) paths << QDir::cleanPath(url.toLocalFile());
    } else if (!argument.contains(QLatin1String("://"))) {
      paths << QDir::cleanPath(QDir(dir).absoluteFilePath(argument));
    }
  }
  return paths;
}

QString instanceSocketPath() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  // An unset variable or a missing folder falls back to the temporary folder. Both sides must come
  // to the same path to meet.
  const QString folder = QFileInfo(runtime).isDir() ? runtime + QLatin1Char('/') : talvenTempFolder();
  return folder + QStringLiteral("talven-studio.socket");
}

bool handOverToRunningInstance(const QStringList& paths, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(instanceSocketPath());
  if (!socket.waitForConnected(timeoutMs)) return false;
  // The closing newline is sent even without paths, so a plain second start still reaches the
  // receiver, as an empty list.
  socket.write(paths.join(QLatin1Char('\n')).toUtf8() + '\n');
  if (!socket.waitForBytesWritten(timeoutMs)) return false;
  socket.disconnectFromServer();
  // Waits only if closing is still under way; the result is true either way, as the bytes have
  // been written.
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
  return true;
}

TALVENInstanceChannel::TALVENInstanceChannel(std::function<void(const QStringList&)> received, QObject* parent)
    : QObject(parent), received_(std::move(received)), server_(new QLocalServer(this)) {
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, [this] {
    // One signal can stand for several waiting connections, so all are taken.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      connect(socket, &QLocalSocket::readyRead, socket, [socket] {
        if (socket->bytesAvailable() <= maxHandOverBytes) return;
        // Marked before abort, because abort itself sets off the disconnected handler, which must
        // find the mark and deliver nothing.
        socket->setProperty("refused", true);
        socket->abort();
      });
      connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
        // Unread bytes stay in the socket's buffer after the disconnect, so the whole message is
        // read here at once.
        const QByteArray bytes = socket->readAll();
        socket->deleteLater();
        if (socket->property("refused").toBool()) return;
        QStringList paths;
        for (const QString& line : QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
          if (QDir::isAbsolutePath(line) && !line.contains(QChar(0))) paths << line;
        // Called with an empty list too, when no line was an absolute path.
        received_(paths);
      });
    }
  });
}

bool TALVENInstanceChannel::listen(const QString& path) {
  if (server_->listen(path)) return true;
  // Called once no running studio answered there: the socket file is left from
  // one that ended abnormally.
  QLocalServer::removeServer(path);
  return server_->listen(path);
}
