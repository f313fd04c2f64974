/*
 * Shows one pane at a time under a bar of buttons. A button click and a Ctrl shortcut both end in
 * setPane(), which deletes the old frame, has buildFrame() make the new one and announces the
 * change. frame_ is the widget that fills the space below the bar, and view_ is the pane inside it
 * or the same widget; view_ is owned through frame_ and must never outlive it. The constructor
 * sets up the bar and the stack first, because its closing setPane() call uses both.
 */
#include "syscheck/convert_tab_view.h"

#include "app/ruled_bar.h"
#include "app/theme_manager.h"
#include "app/tool_pane_keys.h"
#include "app/view_styling.h"
#include "app/window_placeholder.h"
#include "core/localized_text.h"
#include "syscheck/convert_hub_model.h"
#include "syscheck/convert_pane.h"
#include "syscheck/convert_tab_panes.h"
#include "tools/filetools/convert_info_view.h"
#include "tools/filetools/tools_pane_button.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kHostedInset = 16;
constexpr int kHostedSpacing = 12;

// The length is passed along because a string_view need not end in a zero byte.
QString tabText(std::string_view text) { return QString::fromLatin1(text.data(), qsizetype(text.size())); }

// The returned reference points into the constant table, so it stays valid for the whole run. The
// fallback goes by position: "formats" has to stay at index 3 of convertTabPanes.
const ToolsPane& tabPaneOf(const QString& id) {
  for (const ToolsPane& pane : convertTabPanes)
    if (tabText(pane.id) == id) return pane;
  return convertTabPanes[3];  // the format bridge stands for every other id
}

// A vertical scroll view on the tab's "base", never scrolled sideways.
QScrollArea* tabScroll() {
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  // The content follows the viewport's width, so panes wrap or shrink to fit instead of needing
  // the sideways bar that is switched off here.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  return scroll;
}

// A hosted pane: at the top left of the full width, inset 16, in a scroll view.
QScrollArea* tabHostedFrame(QWidget* pane) {
  QScrollArea* scroll = tabScroll();
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(kHostedInset, kHostedInset, kHostedInset, kHostedInset);
  column->setSpacing(kHostedSpacing);
  column->setAlignment(Qt::AlignTop);
  column->addWidget(pane);
  scroll->setWidget(content);
  return scroll;
}

// An empty std::function tests false, and calling it would throw, hence the check. The placeholder
// gets a function holding its own copy of the key, so the text can be looked up again after this
// call has returned.
QWidget* tabHostedPane(const std::function<QWidget*()>& builder, const ToolsPane& pane) {
  if (builder) return builder();
  const QString key = tabText(pane.labelKey);
  return new TALVENWindowPlaceholder([key] { return talvenLocalized(key); }, {});
}

}  // namespace

ConvertTabView::ConvertTabView(ConvertHubModel& model, QWidget* parent) : QWidget(parent), m_(&model) {
  setObjectName(QStringLiteral("convertTab"));
  stack_ = new QVBoxLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  stack_->setSpacing(0);

  auto* bar = new RuledBar(this);
  bar->setObjectName(QStringLiteral("paneBar"));
  bar_ = bar;
  auto* buttons = new QHBoxLayout(bar);
  buttons->setContentsMargins(16, 12, 16, 8 + 1);  // the rule lies below the bar's 8 of padding
  buttons->setSpacing(4);
  auto* keys = new ToolPaneKeys(*this, ToolPaneKeys::Reach::window);
  for (const ToolsPane& each : convertTabPanes) {
    auto* button = new ToolsPaneButton(each, bar, ToolsPaneButton::IdleInk::textDim);
    // Each pass makes its own id, and both lambdas copy it, since they run long after the loop has
    // ended.
    const QString id = tabText(each.id);
    connect(button, &QAbstractButton::clicked, this, [this, id] { setPane(id); });
    buttons->addWidget(button, 0, Qt::AlignVCenter);
    // Qt's digit keys are consecutive, so Key_0 plus the digit gives the key: digit 3 makes
    // Ctrl+3, which chooses "rip".
    keys->add(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + each.digit)), [this, id] { setPane(id); });
  }
  buttons->addStretch(1);
  stack_->addWidget(bar);
  // A repaint is enough for the tab itself, as paintEvent() looks up its colour each time.
  keepStyled(*this, [this] { update(); });
  // Has to come last: setPane() searches the buttons in bar_ and adds the frame to stack_. Nothing
  // can be connected to paneChanged yet, so the owner reads the first pane from pane().
  setPane(QStringLiteral("transform"));
}

// As a child widget the frame would be deleted by QWidget's destructor anyway, but only after this
// class's own part is gone.
ConvertTabView::~ConvertTabView() {
  // The panes go before the model their views may still be bound to.
  delete frame_;
}

// Finds the button by object name, "pane_" plus the id, and gives null for an id that has no
// button.
ToolsPaneButton* ConvertTabView::button(const QString& id) const {
  return bar_->findChild<ToolsPaneButton*>(QStringLiteral("pane_") + id);
}

void ConvertTabView::setPane(const QString& id) {
  // Choosing the shown pane again keeps it and its state, and sends no signal. The test of frame_
  // lets the first call through whatever id it carries.
  if (frame_ && id == pane_) return;
  pane_ = id;
  for (ToolsPaneButton* each : bar_->findChildren<ToolsPaneButton*>())
    each->setSelected(tabText(each->pane().id) == id);
  // The pane left goes first, with its state, before the new one is built.
  delete frame_;
  // It pointed into the frame just deleted; buildFrame() sets it again.
  view_ = nullptr;
  frame_ = buildFrame();
  stack_->addWidget(frame_, 1);
  frame_->show();  // at once, not at the next turn of the event loop
  // Sent last, so that a receiver already finds the new id, view and frame.
  Q_EMIT paneChanged();
}

// Returns the widget to put below the bar and sets view_ on the way. Only the hosted panes get the
// common inset and scroll view; the convert pane brings a scroll view of its own, and for "info"
// frame and view are one widget.
QWidget* ConvertTabView::buildFrame() {
  if (pane_ == QLatin1String("convert")) {
    auto* scroll = new ConvertDropScroll(*m_);
    auto* convert = new ConvertPane(*m_);
    scroll->setWidget(convert);
    view_ = convert;
    return scroll;
  }
  if (pane_ == QLatin1String("info")) {
    view_ = new ConvertInfoView;
    return view_;
  }
  const ToolsPane& pane = tabPaneOf(pane_);
  // Ends in formats for every other id, just as tabPaneOf() does. The two must agree, or a missing
  // builder would show the placeholder under another pane's label.
  const std::function<QWidget*()>& builder = pane_ == QLatin1String("transform") ? convertTabBuilders.transform
                                             : pane_ == QLatin1String("rip")     ? convertTabBuilders.rip
                                                                                 : convertTabBuilders.formats;
  view_ = tabHostedPane(builder, pane);
  return tabHostedFrame(view_);
}

void ConvertTabView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), themeColor(QStringLiteral("base"))); }
