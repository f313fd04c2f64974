#include "export/convert_tab_host.h"

#include "core/localized_text.h"
#include "export/transform_view.h"
#include "inspector/inspector_rows.h"

#include <QScrollArea>
#include <QVBoxLayout>

ConvertTabHost::ConvertTabHost(std::function<QWidget*()> makeFormats, QWidget* parent)
    : QWidget(parent), makeFormats_(std::move(makeFormats)), scroll_(new QScrollArea(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 12, 16, 0);
  layout->setSpacing(8);
  bar_ = new InspectorSegments({{talvenLocalized(QStringLiteral("convh_pane_transform")), QStringLiteral("transform")},
                                {talvenLocalized(QStringLiteral("convh_pane_formats")), QStringLiteral("formats")}},
                               QString(), [this](const QString& pane) { showPane(pane); });
  bar_->setObjectName(QStringLiteral("paneBar"));
  layout->addWidget(bar_, 0, Qt::AlignLeft);
  scroll_->setObjectName(QStringLiteral("paneScroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  layout->addWidget(scroll_, 1);
  showPane(QStringLiteral("transform"));
}

void ConvertTabHost::showPane(const QString& pane) {
  bar_->showTag(pane);
  if (pane == pane_) return;
  pane_ = pane;
  // The pane inset 16 in the scroll area's content.
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(12);
  layout->setAlignment(Qt::AlignTop);
  QWidget* shown = pane == QLatin1String("transform") ? new TransformView : (makeFormats_ ? makeFormats_() : new QWidget);
  shown->setObjectName(pane + QStringLiteral("Pane"));
  layout->addWidget(shown);
  delete scroll_->takeWidget();  // the pane before, with its model
  scroll_->setWidget(content);
}

QWidget* ConvertTabHost::paneWidget() const {
  QWidget* content = scroll_->widget();
  return content ? content->findChild<QWidget*>(pane_ + QStringLiteral("Pane"), Qt::FindDirectChildrenOnly) : nullptr;
}
