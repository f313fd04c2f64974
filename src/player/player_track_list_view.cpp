/*
 * Builds the centre pane and keeps it in step with the model: a header, then either the scrolling
 * rows or the empty state, then a hint capsule. Clicks only call the model; the widgets change
 * when its signals come back through refreshHeader, refreshRows and refreshHint. Each of these
 * rereads the full state it shows, so they can run in any order and any number of times. Whether
 * the queue is empty is read from the shared playQueue, not from the model. Drops on this pane and
 * those forwarded by the tab meet in handleFileDrop.
 */
#include "player/player_track_list_view.h"

#include "app/colors.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/play_queue.h"
#include "export/transform_styles.h"
#include "player/player_library.h"
#include "player/player_tab_model.h"
#include "player/track_rows_view.h"
#include "transport/transport_symbol.h"

#include <QDragEnterEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kHeaderSpacing = 8;
constexpr int kHeaderPadX = 16;
constexpr int kHeaderPadY = 12;
constexpr int kSwitchGlyph = 12;
constexpr int kImportGlyph = 12;
constexpr int kEmptySpacing = 12;
constexpr int kHintPadX = 12;
constexpr int kHintPadY = 7;
constexpr int kHintMargin = 10;

QColor trackListWhite(double opacity) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity)); }

// Makes a flat button without an icon; refreshHeader supplies that later, since its opacity
// depends on whether the pane is shown. Without a focus policy a click leaves the keyboard focus
// where it was.
QToolButton* paneSwitch(QWidget* parent, const QString& tip) {
  auto* button = new QToolButton(parent);
  button->setAutoRaise(true);
  button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
  button->setFocusPolicy(Qt::NoFocus);
  button->setIconSize(QSize(kSwitchGlyph, kSwitchGlyph));
  localizeToolTip(*button, tip);
  return button;
}

// Shared by the header and the empty state, which differ in font size and in whether a plus sign
// is drawn.
QPushButton* makeImportButton(QWidget* parent, int points, bool glyph) {
  auto* button = new QPushButton(parent);
  button->setFont(pointFont(points, QFont::Medium));
  button->setCursor(Qt::PointingHandCursor);
  localizeText(*button, QStringLiteral("player_import"));
  // The icon is a drawn picture whose colour contrasts with the accent, so it has to be made anew
  // when the styling runs; a palette change alone would not recolour it.
  keepStyled(*button, [button, glyph] {
    const QColor tint = themeColor(QStringLiteral("accent"));
    styleProminentButton(*button, tint);
    if (glyph) {
      button->setIcon(QIcon(transportSymbol(QStringLiteral("plus"), kImportGlyph, contrastTextColor(tint),
                                            button->devicePixelRatioF())));
      button->setIconSize(QSize(kImportGlyph, kImportGlyph));
    }
  });
  return button;
}

// The hint: black text on an orange capsule; a click lets it go.
class HintCapsule : public QLabel {
 public:
  HintCapsule(PlayerTabModel& model, QWidget* parent) : QLabel(parent), model_(model) {
    setFont(pointFont(11));
    // The margins become part of the label's size hint, which leaves room around the text for the
    // capsule's round ends.
    setContentsMargins(kHintPadX, kHintPadY, kHintPadX, kHintPadY);
    setCursor(Qt::PointingHandCursor);
    setTextColour(this, Qt::black);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(transformstyle::orange());
    // Half the height makes each end a half circle: a capsule 28 high gets a radius of 14.
    const double radius = height() / 2.0;
    p.drawRoundedRect(QRectF(rect()), radius, radius);
    // QLabel::paintEvent opens its own painter on this widget, and Qt allows only one at a time,
    // so this one must end first. The text is drawn last and so lies on top of the capsule.
    p.end();
    QLabel::paintEvent(event);
  }
  // Clears the hint in the model rather than hiding the label; hintChanged then leads to
  // refreshHint, which hides the box. The event is not looked at, so releasing any mouse button
  // does this.
  void mouseReleaseEvent(QMouseEvent*) override { model_.setHint({}); }

 private:
  PlayerTabModel& model_;
};

}  // namespace

// The tab view deletes the model before its panels, so nothing that runs during this pane's
// destruction may use model_.
PlayerTrackListView::PlayerTrackListView(PlayerTabModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setAcceptDrops(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QWidget(this);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(kHeaderPadX, kHeaderPadY, kHeaderPadX, kHeaderPadY);
  row->setSpacing(kHeaderSpacing);
  sidebarSwitch_ = paneSwitch(header, QStringLiteral("player_toggle_sidebar"));
  title_ = new QLabel(header);
  title_->setFont(pointFont(13, QFont::DemiBold));
  localizeText(*title_, QStringLiteral("player_tracks"));
  dot_ = new QLabel(QStringLiteral("·"), header);
  dot_->setFont(pointFont(13));
  playlist_ = new QLabel(header);
  playlist_->setFont(pointFont(13));
  // By default a QLabel guesses whether its text is rich text. With plain text forced, a playlist
  // called "<b>Mix</b>" shows exactly those characters.
  playlist_->setTextFormat(Qt::PlainText);
  import_ = makeImportButton(header, 12, true);
  infoSwitch_ = paneSwitch(header, QStringLiteral("player_toggle_info"));
  row->addWidget(sidebarSwitch_);
  row->addWidget(title_);
  row->addWidget(dot_);
  row->addWidget(playlist_);
  row->addStretch(1);
  row->addWidget(import_);
  row->addWidget(infoSwitch_);
  column->addWidget(header);

  auto* line = new QFrame(this);
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  keepStyled(*line, [line] {
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, themeColor(QStringLiteral("line")));
    line->setPalette(palette);
  });
  column->addWidget(line);

  area_ = new QScrollArea(this);
  area_->setFrameShape(QFrame::NoFrame);
  // The rows widget is resized with the viewport, so it fits the pane's width; the horizontal
  // scroll bar is switched off to match.
  area_->setWidgetResizable(true);
  area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The rows lie on the pane's own ground.
  area_->setAutoFillBackground(false);
  // The viewport is a widget of its own that fills its background separately, so switching off the
  // area alone would still hide the pane's colour.
  area_->viewport()->setAutoFillBackground(false);
  rows_ = new TrackRowsView(model_);
  // The rows are created without a parent; setWidget makes the scroll area their owner.
  area_->setWidget(rows_);
  rows_->setAutoFillBackground(false);  // the scroll area turned it on
  column->addWidget(area_, 1);

  empty_ = new QWidget(this);
  auto* emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->setSpacing(kEmptySpacing);
  auto* emptyText = new QLabel(empty_);
  emptyText->setFont(pointFont(15));
  emptyText->setAlignment(Qt::AlignCenter);
  localizeText(*emptyText, QStringLiteral("player_empty"));
  setTextColour(emptyText, trackListWhite(0.55));  // fainter would not read on "base"
  emptyImport_ = makeImportButton(empty_, 13, false);
  emptyColumn->addStretch(1);
  emptyColumn->addWidget(emptyText);
  emptyColumn->addWidget(emptyImport_, 0, Qt::AlignHCenter);
  emptyColumn->addStretch(1);
  // The rows area and the empty state have the same stretch, but refreshRows shows only one of
  // them, and that one takes all the free height.
  column->addWidget(empty_, 1);

  hintBox_ = new QWidget(this);
  auto* hintRow = new QHBoxLayout(hintBox_);
  hintRow->setContentsMargins(kHintMargin, kHintMargin, kHintMargin, kHintMargin);
  hint_ = new HintCapsule(model_, hintBox_);
  hintRow->addWidget(hint_, 0, Qt::AlignHCenter);
  column->addWidget(hintBox_);

  // The switches do not change their own look. They ask the model, and showSideChanged or
  // showInfoChanged redraws them, so a change made elsewhere shows up here as well.
  connect(sidebarSwitch_, &QToolButton::clicked, &model_, &PlayerTabModel::toggleSidebar);
  connect(infoSwitch_, &QToolButton::clicked, &model_, &PlayerTabModel::toggleInfoPanel);
  connect(import_, &QPushButton::clicked, &model_, &PlayerTabModel::importFiles);
  connect(emptyImport_, &QPushButton::clicked, &model_, &PlayerTabModel::importFiles);
  connect(&model_, &PlayerTabModel::showSideChanged, this, &PlayerTrackListView::refreshHeader);
  connect(&model_, &PlayerTabModel::showInfoChanged, this, &PlayerTrackListView::refreshHeader);
  connect(&model_, &PlayerTabModel::revChanged, this, &PlayerTrackListView::refreshRows);
  connect(&model_, &PlayerTabModel::hintChanged, this, &PlayerTrackListView::refreshHint);
  // The library may be null. When there is one, its changes can alter the active playlist's title,
  // so the header is read again.
  if (PlayerLibrary* library = model_.library())
    connect(library, &PlayerLibrary::changed, this, &PlayerTrackListView::refreshHeader);
  // This must come last, because the three refreshers touch nearly every widget built above. It
  // also stands in for separate first calls to them, which this constructor does not make.
  keepStyled(*this, [this] {
    refreshHeader();
    refreshRows();
    refreshHint();
  });
}

void PlayerTrackListView::refreshHeader() {
  const auto glyph = [](QToolButton* button, const QString& name, bool shown) {
    // White at 0.8 marks a pane that is shown, at 0.3 one that is hidden.
    button->setIcon(QIcon(transportSymbol(name, kSwitchGlyph, trackListWhite(shown ? 0.8 : 0.3), button->devicePixelRatioF())));
    button->setAccessibleName(name);
  };
  glyph(sidebarSwitch_, QStringLiteral("sidebar.left"), model_.showSide());
  glyph(infoSwitch_, QStringLiteral("sidebar.right"), model_.showInfo());
  setTextColour(title_, trackListWhite(0.8));
  setTextColour(dot_, trackListWhite(0.55));
  setTextColour(playlist_, trackListWhite(0.55));
  // Without an active playlist the dot goes too, so the title is not followed by a stray
  // separator. A playlist whose title is empty still counts as active and keeps both labels
  // visible.
  const std::optional<QString> playlist = model_.activePlaylistTitle();
  playlist_->setText(playlist.value_or(QString()));
  dot_->setVisible(playlist.has_value());
  playlist_->setVisible(playlist.has_value());
}

// Only chooses between the rows and the empty state; it does not touch the contents of the rows.
void PlayerTrackListView::refreshRows() {
  const bool empty = playQueue.isEmpty();
  area_->setVisible(!empty);
  empty_->setVisible(empty);
}

void PlayerTrackListView::refreshHint() {
  hint_->setText(model_.hint());
  // The surrounding box is hidden, not just the capsule, so that its margins of 10 above and below
  // take no height either.
  hintBox_->setVisible(!model_.hint().isEmpty());
}

bool PlayerTrackListView::handleFileDrop(const QMimeData& dropped) { return model_.handleFileDrop(dropped.urls()); }

void PlayerTrackListView::dragEnterEvent(QDragEnterEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  // A drag without URLs gives an empty list, for which any_of is false, so it is refused.
  if (std::any_of(urls.cbegin(), urls.cend(), [](const QUrl& url) { return url.isLocalFile(); }))
    event->acceptProposedAction();
  else
    event->ignore();
}

void PlayerTrackListView::dragMoveEvent(QDragMoveEvent* event) { event->acceptProposedAction(); }

void PlayerTrackListView::dropEvent(QDropEvent* event) {
  // Refusing the drop explicitly tells the drag's source that nothing was taken.
  if (handleFileDrop(*event->mimeData())) event->acceptProposedAction();
  else event->ignore();
}
