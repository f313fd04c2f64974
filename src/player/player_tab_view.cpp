/*
 * Builds the play tab as a column: a row with the side pane, the track list and the info pane,
 * then a one pixel line, then the transport bar, with a loading veil laid over it outside the
 * layout. The panels share one model by reference, and the view keeps no copy of widths, pane
 * visibility or loading state. layOutPanes and refreshLoading read these from the model when it
 * signals a change, and the constructor calls both once after connecting. Dropped files go to the
 * track list, which hands them on to the model.
 */
#include "player/player_tab_view.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "player/player_info_panel.h"
#include "player/player_sidebar_view.h"
#include "player/player_track_list_view.h"
#include "player/player_transport_bar.h"
#include "player/talven_splitter.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Limits handed to the two splitters. layOutPanes applies the model's widths as they stand,
// without clamping them to these.
constexpr double kSideLo = 140, kSideHi = 380;
constexpr double kInfoLo = 200, kInfoHi = 480;
constexpr int kTransportPadX = 20;
constexpr int kTransportPadY = 12;
constexpr int kLoadingSpacing = 12;
constexpr int kLoadingIndicator = 180;  // a large indicator

QColor tabWhite(double opacity) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity)); }

// The widget lies on the theme colour of role, following the theme.
void groundOn(QWidget& widget, const QString& role) {
  // A plain child widget does not paint its palette's Window colour unless this is on.
  widget.setAutoFillBackground(true);
  // The role is copied into the function because callers pass temporary strings; the widget is
  // held by reference, so it must be alive whenever the function runs.
  keepStyled(widget, [&widget, role] {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, themeColor(role));
    widget.setPalette(palette);
  });
}

// Black at 0.55 over the whole tab; it keeps the pointer from what lies below.
class LoadingVeil : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.55f)); }
  // QWidget's default handlers ignore mouse events, which sends them on to the parent; accepting
  // them ends them here. The veil does not take drops itself, so the tab can still receive files
  // while loading.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
  void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
};

int points(double width) { return static_cast<int>(std::lround(width)); }

}  // namespace

// Parented before any panel exists, so that the model, its tick and its signals
// go first when the view is deleted.
PlayerTabView::PlayerTabView(std::unique_ptr<PlayerTabModel> model, QWidget* parent)
    : QWidget(parent), model_(model.release()) {
  // The initializer released the unique_ptr, so from this line on Qt's parent and child tree owns
  // the model and the view's destructor deletes it.
  model_->setParent(this);
  setAcceptDrops(true);
  groundOn(*this, QStringLiteral("base"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* panes = new QWidget(this);
  auto* row = new QHBoxLayout(panes);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  sidePane_ = new QWidget(panes);
  groundOn(*sidePane_, QStringLiteral("surface"));
  auto* sideColumn = new QVBoxLayout(sidePane_);
  sideColumn->setContentsMargins(0, 0, 0, 0);
  sidebar_ = new PlayerSidebarView(*model_, sidePane_);
  sideColumn->addWidget(sidebar_);
  // The splitter reads and writes the width only through these two functions. The pane itself
  // follows by way of sideWChanged and layOutPanes, so the model stays the one source for the
  // width.
  sideSplitter_ = new TALVENSplitter({[this] { return model_->sideW(); }, [this](double w) { model_->setSideW(w); }},
                                     kSideLo, kSideHi, false, QStringLiteral("talven_player_sideW"),
                                     QStringLiteral("line"), panes);

  list_ = new PlayerTrackListView(*model_, panes);

  infoSplitter_ = new TALVENSplitter({[this] { return model_->infoW(); }, [this](double w) { model_->setInfoW(w); }},
                                     kInfoLo, kInfoHi, true, QStringLiteral("talven_player_infoW"),
                                     QStringLiteral("line"), panes);
  infoPane_ = new QWidget(panes);
  groundOn(*infoPane_, QStringLiteral("surface"));
  auto* infoColumn = new QVBoxLayout(infoPane_);
  infoColumn->setContentsMargins(0, 0, 0, 0);
  info_ = new PlayerInfoPanel(*model_, infoPane_);
  infoColumn->addWidget(info_);

  row->addWidget(sidePane_);
  row->addWidget(sideSplitter_);
  // The list alone stretches, as both side panes have fixed widths. In a tab 1000 wide with panes
  // of 200 and 300, it gets 500 less the splitters, and more when a pane is hidden.
  row->addWidget(list_, 1);
  row->addWidget(infoSplitter_);
  row->addWidget(infoPane_);
  column->addWidget(panes, 1);

  auto* line = new QWidget(this);
  line->setFixedHeight(1);
  groundOn(*line, QStringLiteral("line"));
  column->addWidget(line);

  transportPane_ = new QWidget(this);
  groundOn(*transportPane_, QStringLiteral("surface"));
  auto* transportRow = new QVBoxLayout(transportPane_);
  transportRow->setContentsMargins(kTransportPadX, kTransportPadY, kTransportPadX, kTransportPadY);
  transport_ = new PlayerTransportBar(*model_, transportPane_);
  transportRow->addWidget(transport_);
  column->addWidget(transportPane_);

  // Not in the layout: it covers the whole tab and stays on top.
  overlay_ = new LoadingVeil(this);
  auto* veilColumn = new QVBoxLayout(overlay_);
  veilColumn->setSpacing(kLoadingSpacing);
  progress_ = new QProgressBar(overlay_);
  progress_->setRange(0, 0);  // indeterminate
  progress_->setTextVisible(false);
  progress_->setFixedWidth(kLoadingIndicator);
  loadingText_ = new QLabel(overlay_);
  loadingText_->setFont(pointFont(13));
  localizeText(*loadingText_, QStringLiteral("player_loading"));
  veilColumn->addStretch(1);
  veilColumn->addWidget(progress_, 0, Qt::AlignHCenter);
  veilColumn->addWidget(loadingText_, 0, Qt::AlignHCenter);
  veilColumn->addStretch(1);
  keepStyled(*overlay_, [this] {
    QPalette tint = progress_->palette();
    tint.setColor(QPalette::Highlight, themeColor(QStringLiteral("accent")));
    progress_->setPalette(tint);
    setTextColour(loadingText_, tabWhite(0.8));
  });

  // Signals tell only of later changes, so the two direct calls at the end bring in the state the
  // model already has. Every widget they touch must exist by then.
  connect(model_, &PlayerTabModel::sideWChanged, this, &PlayerTabView::layOutPanes);
  connect(model_, &PlayerTabModel::infoWChanged, this, &PlayerTabView::layOutPanes);
  connect(model_, &PlayerTabModel::showSideChanged, this, &PlayerTabView::layOutPanes);
  connect(model_, &PlayerTabModel::showInfoChanged, this, &PlayerTabView::layOutPanes);
  connect(model_, &PlayerTabModel::loadingChanged, this, &PlayerTabView::refreshLoading);
  layOutPanes();
  refreshLoading();
}

void PlayerTabView::layOutPanes() {
  // A hidden pane keeps its width in the model: shown again, it comes back as it was.
  sidePane_->setFixedWidth(points(model_->sideW()));
  infoPane_->setFixedWidth(points(model_->infoW()));
  sidePane_->setVisible(model_->showSide());
  // Each splitter is shown and hidden together with its pane, so no handle stays beside the list
  // for a pane that is gone.
  sideSplitter_->setVisible(model_->showSide());
  infoSplitter_->setVisible(model_->showInfo());
  infoPane_->setVisible(model_->showInfo());
}

// No layout manages the veil, so its geometry is set by hand. Raising it puts it above its
// siblings, including any added after it was built.
void PlayerTabView::refreshLoading() {
  overlay_->setGeometry(rect());
  overlay_->setVisible(model_->loading());
  if (model_->loading()) overlay_->raise();
}

void PlayerTabView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (event->spontaneous()) return;  // the window came back, the tab did not change
  // Slots connected directly to shown() finish before tabShown() runs, so swapping the two would
  // change what the model learns first.
  Q_EMIT shown();
  model_->tabShown();
}

void PlayerTabView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Also done while the veil is hidden, so that it already fits when loading starts.
  overlay_->setGeometry(rect());
}

// The same files the track list takes: any drop holding a local file.
void PlayerTabView::dragEnterEvent(QDragEnterEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  // One local file is enough: a web link dragged together with a file is accepted, while links
  // alone or an empty list are refused.
  if (std::any_of(urls.cbegin(), urls.cend(), [](const QUrl& url) { return url.isLocalFile(); }))
    event->acceptProposedAction();
  else
    event->ignore();
}

// Moves arrive only after the enter event was accepted, so the URLs are not examined again.
void PlayerTabView::dragMoveEvent(QDragMoveEvent* event) { event->acceptProposedAction(); }

void PlayerTabView::dropEvent(QDropEvent* event) {
  // Uses the list's own entry point, so a drop elsewhere on the tab has the same effect as one on
  // the list.
  if (list_->handleFileDrop(*event->mimeData())) event->acceptProposedAction();
}
