/*
 * Builds a queue item's menu from its present state and carries out the entries that need an
 * answer from the user first. fillLiftMenu reads the item's kind and its lifted and flat marks
 * once, so the entries are a snapshot and the menu has to be filled again after a change. Choosing
 * to lift goes through askAndLift, which starts the job only after a confirmation, while the cover
 * entry leads to a file panel. The lasting changes are all made by the model.
 */
#include "player/player_lift_menu.h"

#include "app/lang.h"
#include "core/dialogs.h"
#include "player/player_import_cache.h"
#include "player/player_tab_model.h"

#include <QImageReader>
#include <QMenu>

namespace {

// The kinds that are scenes or packages already: nothing to lift.
bool isLiftable(PlayerItemKind kind) {
  // A kind added to PlayerItemKind later falls to the default and counts as liftable unless it is
  // listed here.
  switch (kind) {
    case PlayerItemKind::tlv:
    case PlayerItemKind::video:
    case PlayerItemKind::mcvideo:
    case PlayerItemKind::mc:
    case PlayerItemKind::adm:
    case PlayerItemKind::unknown:
      return false;
    default:
      return true;
  }
}

void askAndLift(PlayerTabModel& model, const QString& path) {
  // A length that is missing from the map or not above zero gives "?" in the warning instead of a
  // size, and the lift can still be started.
  const auto duration = model.durMap().constFind(path);
  const QString size = duration != model.durMap().cend() && *duration > 0 ? liftSizeEstimateText(*duration)
                                                                          : QStringLiteral("?");
  if (!confirmAlert(localized(QStringLiteral("player_lift_warn_title")),
                    localized(QStringLiteral("player_lift_warn_body")).arg(size),
                    localized(QStringLiteral("player_lift_ok"))))
    return;
  model.startLift(path);  // queues nothing while the lift runs already
}

}  // namespace

void fillLiftMenu(QMenu& menu, PlayerTabModel& model, const QString& path) {
  menu.clear();
  const bool lifted = model.lifted().contains(path), flat = model.flatSet().contains(path);
  // The actions hold the model by reference and the path by copy, so the model must outlive the
  // menu while the caller's path need not.
  const auto add = [&menu](const char* key, auto action) {
    return menu.addAction(localized(QString::fromLatin1(key)), &menu, action);
  };
  if (isLiftable(model.kindOf(path)) && !lifted)
    add("player_lift_start", [&model, path] { askAndLift(model, path); });
  // The flag is the item's current flat state, not the wanted one: toggleFlat stores its opposite,
  // so true here makes a flat item play in 3D again.
  if (lifted && flat) add("player_lift_use3d", [&model, path] { model.toggleFlat(path, true); });
  if (lifted && !flat) add("player_lift_flat", [&model, path] { model.toggleFlat(path, false); });
  if (lifted)
    add("player_lift_delete", [&model, path] { model.deleteLift(path); })
        ->setObjectName(QStringLiteral("destructive"));
  add("player_assign_cover", [&model, path] { assignCover(model, path); });
}

void assignCover(PlayerTabModel& model, const QString& path) {
  // PNG and JPEG first, then every other image format this system reads.
  QStringList patterns = {QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")};
  // Formats are lowered before the comparison, so "PNG" or "png" yields "*.png", which is already
  // listed and is skipped.
  for (const QByteArray& format : QImageReader::supportedImageFormats())
    if (const QString pattern = QStringLiteral("*.") + QString::fromLatin1(format).toLower(); !patterns.contains(pattern))
      patterns << pattern;
  TALVENFilePanel panel;
  panel.title = localized(QStringLiteral("player_assign_cover"));
  panel.nameFilters = {patterns.join(QLatin1Char(' '))};
  if (const std::optional<QString> image = talvenDialogs().chooseFileToOpen(panel)) model.assignCoverFile(path, *image);
}
