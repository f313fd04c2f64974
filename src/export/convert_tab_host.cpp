/*
 * Shows one pane at a time, building its widget on demand and throwing it away at the next switch.
 * Clicks on the bar and outside callers both arrive in showPane, which wraps the new pane in a
 * content widget, names it after its tag and swaps it into the scroll area. paneWidget later finds
 * the pane by that name, so the name given and the name searched must stay built alike.
 */
#include "export/convert_tab_host.h"

#include "core/localized_text.h"
#include "export/transform_view.h"
#include "inspector/inspector_rows.h"

#include <QScrollArea>
#include <QVBoxLayout>

ConvertTabHost::ConvertTabHost(std::function<QWidget*()> makeFormats, std::function<QWidget*()> makeInfo,
                               std::function<QWidget*()> makeRip, QWidget* parent)
    : QWidget(parent),
      makeFormats_(std::move(makeFormats)),
      makeInfo_(std::move(makeInfo)),
      makeRip_(std::move(makeRip)),
      scroll_(new QScrollArea(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 12, 16, 0);
  layout->setSpacing(8);
  bar_ = new InspectorSegments({{talvenLocalized(QStringLiteral("convh_pane_transform")), QStringLiteral("transform")},
                                {talvenLocalized(QStringLiteral("convh_pane_rip")), QStringLiteral("rip")},
                                {talvenLocalized(QStringLiteral("convh_pane_formats")), QStringLiteral("formats")},
                                {talvenLocalized(QStringLiteral("convh_pane_info")), QStringLiteral("info")}},
                               QString(), [this](const QString& pane) { showPane(pane); });
  bar_->setObjectName(QStringLiteral("paneBar"));
  layout->addWidget(bar_, 0, Qt::AlignLeft);
  scroll_->setObjectName(QStringLiteral("paneScroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  layout->addWidget(scroll_, 1);
  // Comes last because showPane uses both the bar and the scroll area. pane_ is still empty, so
  // the early return is not taken.
  showPane(QStringLiteral("transform"));
}

void ConvertTabHost::showPane(const QString& pane) {
  // Runs before the early return, so the bar is set to the tag even when that pane is already
  // showing.
  bar_->showTag(pane);
  if (pane == pane_) return;
  pane_ = pane;
  // The pane inset 16 in the scroll area's content; the overview page, with
  // its own scrolling and padding, fills it.
  const bool info = pane == QLatin1String("info");
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(info ? 0 : 16, info ? 0 : 16, info ? 0 : 16, info ? 0 : 16);
  layout->setSpacing(12);
  if (!info) layout->setAlignment(Qt::AlignTop);
  const bool rip = pane == QLatin1String("rip");
  // An unknown tag falls through to makeFormats_. "transform" binds it too, but the next line
  // builds its view directly.
  const std::function<QWidget*()>& make = info ? makeInfo_ : rip ? makeRip_ : makeFormats_;
  QWidget* shown = pane == QLatin1String("transform") ? new TransformView : (make ? make() : new QWidget);
  shown->setObjectName(pane + QStringLiteral("Pane"));
  layout->addWidget(shown);
  // takeWidget passes ownership to the caller, so the old content and its children are deleted
  // here. On the first call it gives null, which delete accepts.
  delete scroll_->takeWidget();  // the pane before, with its model
  scroll_->setWidget(content);
}

QWidget* ConvertTabHost::paneWidget() const {
  QWidget* content = scroll_->widget();
  // Looks at direct children only, so a widget of the same name deeper inside a pane is not picked
  // up.
  return content ? content->findChild<QWidget*>(pane_ + QStringLiteral("Pane"), Qt::FindDirectChildrenOnly) : nullptr;
}
