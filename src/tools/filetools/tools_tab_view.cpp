/*
 * Lays the tab out once, a bar of buttons over a single view, and from then on only swaps that
 * view. Clicks, Ctrl shortcuts and the constructor's first selection all end in setPane, which
 * marks the button, deletes the old view, has buildPane make the next and announces it with
 * paneChanged. Buttons are looked up inside the bar's row, so the row must be in bar_ before
 * setPane first runs. The builder map is read at each selection, so a builder has to be registered
 * before its pane is selected, not merely before the program shows the tab.
 */
#include "tools/filetools/tools_tab_view.h"

#include "analysis/ab_player.h"
#include "app/ruled_bar.h"
#include "app/theme_manager.h"
#include "app/tool_pane_keys.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "tools/filetools/rig_preview_page.h"
#include "tools/filetools/tools_info_view.h"
#include "tools/filetools/tools_pane_button.h"
#include "tools/filetools/tools_panes.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// The size is passed along because a string_view need not end in a null character. Latin-1 is
// enough here, since the table's ids and keys are plain ASCII.
QString qstring(std::string_view text) { return QString::fromLatin1(text.data(), qsizetype(text.size())); }

// The bar's sideways view: no scroll bars; a wheel turned either way moves it sideways.
class PaneBar : public QScrollArea {
 public:
  explicit PaneBar(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("paneBar"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
  }
  // Both hints measure the row inside, so setWidget must come before anything asks for them. The
  // full row width is only the wish: the minimum width of 0 lets the window become narrower than
  // the buttons, which then scroll.
  QSize sizeHint() const override { return {widget()->sizeHint().width(), widget()->sizeHint().height()}; }
  QSize minimumSizeHint() const override { return {0, widget()->sizeHint().height()}; }

 protected:
  void wheelEvent(QWheelEvent* event) override {
    const QPoint delta = event->angleDelta();
    // The axis turned further wins and a tie goes to the vertical one. A usual notch of -120 moves
    // the bar 60 to the right (value - (-120) / 2), and the scroll bar itself keeps the value
    // within its range.
    const int steps = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - steps / 2);
    event->accept();
  }
};

// The page of a listed pane that this version does not have.
QWidget* missingPanePage(const ToolsPane& pane) {
  auto* page = new QLabel;
  page->setObjectName(QStringLiteral("paneMissing"));
  page->setAlignment(Qt::AlignCenter);
  page->setWordWrap(true);
  page->setFont(pointFont(12));
  // The pane is captured by reference, so it must be an element of the static toolsPanes table, as
  // buildPane passes it, and not a temporary copy.
  keepStyled(*page, [page, &pane] {
    page->setText(talvenLocalizedFormat(QStringLiteral("tools_pane_missing"), {talvenLocalized(qstring(pane.labelKey))}));
    setTextColour(page, themeColor(QStringLiteral("textDim")));
  });
  return page;
}

}  // namespace

ToolsTabView::ToolsTabView(const QString& pane, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("toolsTab"));
  stack_ = new QVBoxLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  stack_->setSpacing(0);

  auto* strip = new RuledBar(this);
  auto* stripLayout = new QVBoxLayout(strip);
  stripLayout->setContentsMargins(0, 12, 0, 8 + 1);  // the rule lies below the bar's 8 of padding
  bar_ = new PaneBar(strip);
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("paneRow"));
  auto* buttons = new QHBoxLayout(row);
  buttons->setContentsMargins(16, 1, 16, 1);
  buttons->setSpacing(4);
  auto* keys = new ToolPaneKeys(*this, ToolPaneKeys::Reach::window);
  for (const ToolsPane& each : toolsPanes) {
    auto* button = new ToolsPaneButton(each, row);
    // The lambdas below outlive the loop, so they hold this copy of the id.
    const QString id = qstring(each.id);
    connect(button, &QAbstractButton::clicked, this, [this, id] { setPane(id); });
    buttons->addWidget(button, 0, Qt::AlignVCenter);
    // Zero is a real digit and -1 means none, hence >= 0: digit 3 gives Ctrl+3 for "null", digit 0
    // gives Ctrl+0 for "slicer", and "rename" gets no key.
    if (each.digit >= 0)
      keys->add(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + each.digit)), [this, id] { setPane(id); });
  }
  keys->add(QKeySequence(Qt::CTRL | Qt::Key_I), [this] { setPane(QStringLiteral("info")); });
  buttons->addStretch(1);
  bar_->setWidget(row);
  // This has to follow setWidget, because QScrollArea switches the background filling of its
  // widget on when it takes it over.
  row->setAutoFillBackground(false);
  stripLayout->addWidget(bar_);
  stack_->addWidget(strip);
  keepStyled(*this, [this] { update(); });
  // This comes last because setPane uses the row and the stack. No outside listener can be
  // connected yet, so callers read the first pane from pane() instead of waiting for paneChanged.
  setPane(pane);
}

// Finds the button by its object name, "pane_" plus the id. An id without a button gives null,
// which setPane checks for.
ToolsPaneButton* ToolsTabView::button(const QString& id) const {
  return bar_->widget()->findChild<ToolsPaneButton*>(QStringLiteral("pane_") + id);
}

void ToolsTabView::setPane(const QString& id) {
  // Choosing the shown pane again keeps its view and state. The test of view_ lets the first call
  // through whatever the id, so a view exists once the constructor is done.
  if (view_ && id == pane_) return;
  pane_ = id;
  for (ToolsPaneButton* each : bar_->widget()->findChildren<ToolsPaneButton*>())
    each->setSelected(each->pane().id == id.toStdString());
  // A key may choose a pane scrolled out of the bar's sight (once the bar is laid out).
  if (ToolsPaneButton* chosen = button(id); chosen && isVisible()) bar_->ensureWidgetVisible(chosen, 16, 0);
  // The pane left goes first, with its state, before the new one is built.
  delete view_;
  view_ = buildPane();
  // A name the view gave itself wins, as "paneMissing" does; otherwise the id names it, "qc"
  // becoming "qcPane".
  view_->setObjectName(view_->objectName().isEmpty() ? id + QStringLiteral("Pane") : view_->objectName());
  // The deleted view left the layout by itself, so the stack holds just the bar and this view.
  // Adding it also makes the tab its parent, and the stretch gives it the height the bar leaves.
  stack_->addWidget(view_, 1);
  Q_EMIT paneChanged();
}

QWidget* ToolsTabView::buildPane() const {
  const std::string id = pane_.toStdString();
  const ToolsPane* listed = toolsPane(id);
  // The null test must stand first, since the lines below read the entry. A pane marked soon stops
  // here even if a builder is registered for it.
  if (!listed || listed->soon) return new RigPreviewPage;
  if (listed->id == "info") return new ToolsInfoView;
  const auto builder = toolsPaneBuilders.find(id);
  // An empty std::function counts as no builder, because calling one throws.
  if (builder == toolsPaneBuilders.end() || !builder->second) return missingPanePage(*listed);
  return builder->second();
}

void ToolsTabView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), themeColor(QStringLiteral("base"))); }

void ToolsTabView::hideEvent(QHideEvent* event) {
  // The window going to the task bar is no leaving of the tab.
  if (!event->spontaneous()) TALVENABPlayer::shared().stop();
  QWidget::hideEvent(event);
}
