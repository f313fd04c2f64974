/*
 * Paints a pane's background, stacks its parts and carries files from a drop or the open panel to
 * one stored intake. acceptDrops comes before pickFiles or any drop: it stores the extensions and
 * the intake both routes read, and turns drops on. Expanded files arrive by a later callback, with
 * the pane as its receiver.
 */
#include "tools/common/tool_pane.h"

#include "app/theme_manager.h"
#include "core/dialogs.h"
#include "core/localized_text.h"
#include "tools/common/expand_audio_urls.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

ToolPane::ToolPane(QWidget* parent) : QWidget(parent) {
  parts_ = new QVBoxLayout(this);
  parts_->setContentsMargins(16, 16, 16, 16);
  parts_->setSpacing(12);
  parts_->setAlignment(Qt::AlignTop);
}

void ToolPane::acceptDrops(ToolDrops drops, ToolIntake intake) {
  drops_ = drops;
  intake_ = std::move(intake);
  setAcceptDrops(true);
}

void ToolPane::acceptDrops(std::span<const std::string_view> extensions, ToolIntake intake) {
  acceptDrops(ToolDrops{extensions}, std::move(intake));
}

void ToolPane::pickFiles() { pickAudioItems(drops_.extensions, *this, intake_); }

void ToolPane::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), themeColor(QStringLiteral("base"))); }

void ToolPane::dragEnterEvent(QDragEnterEvent* event) {
  // Web addresses pass here too; dropEvent then keeps only the local files.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void ToolPane::dropEvent(QDropEvent* event) {
  std::vector<std::string> paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  event->acceptProposedAction();
  if (drops_.extensions.empty()) {
    // Without extensions the intake runs at once, inside the drop event, and evenEmpty plays no
    // part.
    if (!paths.empty()) intake_(std::move(paths));
    return;
  }
  if (paths.empty() && !drops_.evenEmpty) return;
  // The callback holds its own copy of the intake, so a later acceptDrops does not redirect a drop
  // already under way.
  expandAudioURLsLater(std::move(paths), drops_.extensions, drops_.oneNameOrder, this,
                       [intake = intake_, evenEmpty = drops_.evenEmpty](std::vector<std::string> files) {
                         if (evenEmpty || !files.empty()) intake(std::move(files));
                       });
}

void pickAudioItems(std::span<const std::string_view> extensions, QObject& receiver, ToolIntake intake) {
  TALVENFilePanel panel;
  panel.message = talvenLocalized(QStringLiteral("tools_pick_audio"));
  const QStringList items = talvenDialogs().chooseItemsToOpen(panel);
  if (items.isEmpty()) return;
  std::vector<std::string> paths;
  for (const QString& item : items) paths.push_back(item.toStdString());
  // false keeps the order of the chosen items instead of one file-name order.
  expandAudioURLsLater(std::move(paths), extensions, false, &receiver, std::move(intake));
}
