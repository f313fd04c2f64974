#include "inspector/remove_track_row.h"

#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "inspector/edit_inspector_view.h"
#include "inspector/inspector_rows.h"
#include "inspector/inspector_symbols.h"
#include "project/edit_project.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <functional>

QWidget* removeTrackRow(EditInspectorView& view) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 8, 0, 0);
  auto* remove = new QPushButton(localized(QStringLiteral("remove_track")), row);
  remove->setObjectName(QStringLiteral("removeTrack"));
  remove->setFont(pointFont(12));
  remove->setIconSize(QSize(12, 12));
  // The destructive role: drawn in the warning colour.
  styleInspectorButton(*remove, QStringLiteral("warn"));
  keepStyled(*remove, [remove] {
    remove->setIcon(QIcon(inspectorSymbol(QStringLiteral("trash"), 12, themeColor(QStringLiteral("warn")),
                                          remove->devicePixelRatioF())));
  });
  QObject::connect(remove, &QPushButton::clicked, remove, [&view] {
    // Removing the selected track clears the selection, and the main window may
    // take this view away before the call returns: nothing of it is used after.
    const std::function<void()> sync = view.inputs().onSceneSync;
    view.edit().deleteTrack(view.track().id);
    if (sync) sync();
  });
  layout->addWidget(remove);
  layout->addStretch(1);
  return row;
}
