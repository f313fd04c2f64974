/*
 * Builds the parts of a list pane on request and appends each to the parts() layout, so the order
 * of the add calls is the order on screen; the constructor places the header, which therefore
 * comes first. The zone's and the bar's pick buttons both end in pickFiles().
 */
#include "tools/common/tool_file_list_pane.h"

#include "tools/common/tool_bottom_bar.h"
#include "tools/common/tool_pane_parts.h"

#include <QPushButton>
#include <QVBoxLayout>

ToolFileListPane::ToolFileListPane(const QString& name, const QString& keyPrefix, QWidget* parent)
    : ToolPane(parent), keyPrefix_(keyPrefix) {
  setObjectName(name + QStringLiteral("Pane"));
  header_ = new ToolPaneHeader(keyPrefix + QStringLiteral("_title"), keyPrefix + QStringLiteral("_sub"), this);
  parts()->addWidget(header_);
}

ToolDropZone* ToolFileListPane::addDropZone(const QString& symbol, std::span<const std::string_view> extensions,
                                            ToolIntake intake) {
  acceptDrops(extensions, std::move(intake));
  auto* zone = new ToolDropZone(symbol, keyPrefix_ + QStringLiteral("_drop"), keyPrefix_ + QStringLiteral("_drop_hint"),
                                keyPrefix_ + QStringLiteral("_pick"), [this] { pickFiles(); }, this);
  // Stretch 1 gives the zone the spare height, as the other parts added here have stretch 0.
  parts()->addWidget(zone, 1);
  return zone;
}

ToolStatusLine* ToolFileListPane::addStatusLine(bool withProgress) {
  auto* status = new ToolStatusLine(withProgress, this);
  parts()->addWidget(status);
  return status;
}

ToolBottomBar* ToolFileListPane::addBar() {
  auto* bar = new ToolBottomBar(*this, this);
  parts()->addWidget(bar);
  return bar;
}

// The button lands after those already in the bar, so the moment of this call sets its place.
QPushButton* ToolFileListPane::addPickButton(ToolBottomBar& bar) {
  QPushButton* pick = bar.addButton(keyPrefix_ + QStringLiteral("_pick"));
  connect(pick, &QPushButton::clicked, this, [this] { pickFiles(); });
  return pick;
}
