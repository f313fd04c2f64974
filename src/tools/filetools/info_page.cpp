/*
 * Lays out an overview page as one width-limited column inside a scroll view, and builds the lead
 * paragraphs and flow diagrams that go into it. Resizing the page and layout requests of the
 * column both lead to the same height calculation, which sets the content's minimum height from
 * the wrapped rows. Colours and localised texts are set inside callbacks given to keepStyled
 * rather than once at construction. A flow either shares the width offered or, with a fixed step
 * width, sits in a strip that may be narrower than its row.
 */
#include "tools/filetools/info_page.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "mainwindow/fill.h"
#include "tools/filetools/info_blocks.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kInfoColumnMaximumWidth = 940;

// The sideways view of a fixed-width flow: as high as its row, no scroll bars.
class FlowStrip : public QScrollArea {
 public:
  FlowStrip(QWidget* row, QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("flowStrip"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setWidget(row);
    row->setAutoFillBackground(false);
  }
  QSize sizeHint() const override {
    const QWidget* row = widget();
    const int width = row->minimumWidth();
    // Wrapped texts make the height depend on the width, so it is asked for at the row's minimum
    // width; a row without that dependence gives its plain hint.
    return {width, row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height()};
  }
  // A minimum width of 0 lets the strip become narrower than its row, which then scrolls instead
  // of widening the page.
  QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }
};

}  // namespace

InfoPage::InfoPage(QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("infoContent"));
  auto* across = new QHBoxLayout(content);
  across->setContentsMargins(0, 0, 0, 0);
  across->setSpacing(0);
  column_ = new QWidget(content);
  column_->setObjectName(QStringLiteral("infoColumn"));
  column_->setMaximumWidth(kInfoColumnMaximumWidth);
  column_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  rows_ = new QVBoxLayout(column_);
  rows_->setContentsMargins(16, 16, 16, 16);
  rows_->setSpacing(12);
  rows_->setAlignment(Qt::AlignTop);
  across->addWidget(column_, 1, Qt::AlignTop);
  // Takes what is left once the column is at its maximum: content 1200 wide gives the column 940
  // and this stretch 260.
  across->addStretch(0);
  setWidget(content);
  column_->installEventFilter(this);
  keepStyled(*this, [this, content] {
    const QColor base = themeColor(QStringLiteral("base"));
    fillWith(*viewport(), base);
    fillWith(*content, base);
  });
}

void InfoPage::add(QWidget* view) { rows_->addWidget(view); }

void InfoPage::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  fitHeight();
}

bool InfoPage::eventFilter(QObject* watched, QEvent* event) {
  // Texts that change (another language) change the column's height.
  if (watched == column_ && event->type() == QEvent::LayoutRequest) fitHeight();
  return QScrollArea::eventFilter(watched, event);
}

void InfoPage::fitHeight() {
  // A scroll view sizes its content by the content's minimum, which knows
  // nothing of wrapping: the column says how high it is at its width.
  const int width = std::min(kInfoColumnMaximumWidth, viewport()->width());
  const int height = rows_->totalHeightForWidth(width);
  // When no row's height depends on its width the layout reports no positive height, and the
  // minimum stays as it is. An unchanged height is not set again, as this also runs from layout
  // requests.
  if (height > 0 && widget()->minimumHeight() != height) widget()->setMinimumHeight(height);
}

int InfoPage::viewCount() const { return rows_->count(); }

QWidget* infoLeadText(const QString& key, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QStringLiteral("leadText"));
  label->setFont(pointFont(11));
  label->setWordWrap(true);
  keepStyled(*label, [label, key] {
    label->setText(talvenLocalized(key));
    setTextColour(label, withOpacity(themeColor(QStringLiteral("textPrimary")), 0.85));
  });
  return label;
}

QWidget* infoFlow(std::span<const InfoFlowStation> stations, int stepWidth, QWidget* parent) {
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("flowRow"));
  auto* steps = new QHBoxLayout(row);
  steps->setContentsMargins(0, 0, 0, 0);
  steps->setSpacing(0);
  for (size_t i = 0; i < stations.size(); ++i) {
    if (i > 0) steps->addWidget(new TLVFlowArrow(row), 0, Qt::AlignVCenter);
    auto* step = new TLVFlowStep(QString::fromLatin1(stations[i].icon), QString::fromLatin1(stations[i].titleKey),
                                 QString::fromLatin1(stations[i].subKey), false, row);
    if (stepWidth > 0) step->setFixedWidth(stepWidth);
    steps->addWidget(step, 1);
  }
  if (stepWidth <= 0) {
    // The row was made without a parent: here it gets the caller's, while below the strip takes
    // ownership of it through setWidget.
    row->setParent(parent);
    return row;
  }
  // Three stations of 150 need 3 × 150 + 2 × 14 = 478, the 14 being an arrow's width.
  row->setMinimumWidth(static_cast<int>(stations.size()) * stepWidth + (static_cast<int>(stations.size()) - 1) * 14);
  return new FlowStrip(row, parent);
}
