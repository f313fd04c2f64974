#include "app/window_registry.h"
#include "core/clipboard.h"
#include "core/open_url.h"
#include "core/reveal.h"
#include "core/open_hooks.h"
#include "studio/wiring.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

namespace {

const QString kFileManagerService = QStringLiteral("org.freedesktop.FileManager1");

// Whether a file manager answers on the bus, running or started on demand.
bool fileManagerOnBus(QDBusConnection& bus) {
  if (!bus.isConnected() || !bus.interface()) return false;
  if (bus.interface()->isServiceRegistered(kFileManagerService)) return true;
  const QDBusReply<QStringList> activatable =
      bus.interface()->call(QStringLiteral("ListActivatableNames"));
  return activatable.isValid() && activatable.value().contains(kFileManagerService);
}

}  // namespace

void revealInFileManager(const QString& path, QDBusConnection& bus) {
  const QFileInfo info(path);
  if (!info.isDir() && fileManagerOnBus(bus)) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kFileManagerService, QStringLiteral("/org/freedesktop/FileManager1"),
                                       kFileManagerService, QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
    // Not waited for: the file manager may take its time to come up.
    if (bus.send(call)) return;
  }
  // A folder, or no file manager that can select: the folder holding the item opens.
  QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
}

void wireDesktop() {
  revealInFinder.fill([](const QString& path) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    revealInFileManager(path, bus);
  });
  openURLHook.fill([](const QUrl& url) { QDesktopServices::openUrl(url); });
  copyTextHook.fill([](const QString& text) { QGuiApplication::clipboard()->setText(text); });
  openFolderHook.fill([](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); });
}

void wireWindowOpening(TALVENWindowRegistry& windows) {
  openWindowHook.fill([registry = QPointer<TALVENWindowRegistry>(&windows)](const QString& id) {
    if (registry) registry->open(id);
  });
}
