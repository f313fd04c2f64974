/*
 * Draws the list of playlists and turns clicks and menu choices into calls on the tab model. The
 * view keeps no playlist state of its own: the library's changed signal makes rebuildRows discard
 * the rows and create new ones from the library's list. Each row works on its own copy of the
 * playlist and hands only the id, or the id and name, back to the model. Rows and the button for a
 * new playlist share one base class, which lays out glyph and text and paints the background.
 */
#include "player/player_sidebar_view.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "player/player_library.h"
#include "player/player_tab_model.h"
#include "transport/transport_symbol.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kColumnSpacing = 2;
// The heading, the rows and the new button all use an inset of 14, which lines them up at the
// left; change kRowPadX and kNewPadX together with this one.
constexpr int kHeadingPadX = 14;
constexpr int kHeadingAbove = 14;
constexpr int kHeadingBelow = 6;
constexpr int kRowSpacing = 8;
constexpr int kRowPadX = 14;
constexpr int kRowPadY = 8;
constexpr int kRowGlyph = 12;
constexpr int kNewSpacing = 6;
constexpr int kNewPadX = 14;
constexpr int kNewPadY = 10;
constexpr int kNewGlyph = 12;

const QString kSidebarLibraryID = QStringLiteral("library");

QColor sidebarWhite(double opacity) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity)); }

// The library is recognised by its id and shown under a translated name, so its stored name never
// appears in a row.
QString shownName(const PlayerPlaylist& playlist) {
  return playlist.id == kSidebarLibraryID ? talvenLocalized(QStringLiteral("player_library")) : playlist.name;
}

}  // namespace

PlayerSidebarButton::PlayerSidebarButton(int spacing, int padX, int padY, QWidget* parent)
    : QAbstractButton(parent), glyph_(new QLabel(this)), label_(new QLabel(this)) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  // Playlist names are free text: as plain text, a name such as "<b>Mix</b>" is shown literally
  // instead of being read as markup.
  label_->setTextFormat(Qt::PlainText);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(padX, padY, padX, padY);
  row->setSpacing(spacing);
  row->addWidget(glyph_);
  row->addWidget(label_);
  row->addStretch(1);
  // Clicks belong to the button, not to its labels.
  glyph_->setAttribute(Qt::WA_TransparentForMouseEvents);
  label_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PlayerSidebarButton::setGround(const QColor& colour) {
  ground_ = colour;
  update();
}

// A fully transparent ground, the default, paints nothing, so whatever lies behind the button
// shows through.
void PlayerSidebarButton::paintEvent(QPaintEvent*) {
  if (ground_.alpha() == 0) return;
  QPainter(this).fillRect(rect(), ground_);
}

// The active mark is fixed when the row is made, and the playlist is copied, so the row stays
// valid when the library's list changes. A new selection shows only once the rows are rebuilt.
PlayerPlaylistRow::PlayerPlaylistRow(PlayerTabModel& model, const PlayerPlaylist& playlist, bool active,
                                     QWidget* parent)
    : PlayerSidebarButton(kRowSpacing, kRowPadX, kRowPadY, parent),
      model_(model),
      playlist_(std::make_unique<PlayerPlaylist>(playlist)),
      active_(active) {
  label()->setFont(pointFont(13, active ? QFont::DemiBold : QFont::Normal));
  // The library's row follows the language.
  followLanguage(*this, [this] {
    label()->setText(shownName(*playlist_));
    setAccessibleName(label()->text());
  });
  keepStyled(*this, [this] {
    const QColor text = active_ ? sidebarWhite(1) : sidebarWhite(0.6);
    // The colour is drawn into the pixmap, so a change of theme or pixel ratio needs a new one.
    glyph()->setPixmap(transportSymbol(QStringLiteral("music.note.list"), kRowGlyph, text, devicePixelRatioF()));
    setTextColour(label(), text);
    setGround(active_ ? withOpacity(themeColor(QStringLiteral("accent")), 0.18) : QColor(Qt::transparent));
  });
  connect(this, &QAbstractButton::clicked, &model_, [this] { model_.selectPlaylist(playlist_->id); });
}

void PlayerPlaylistRow::contextMenuEvent(QContextMenuEvent* event) {
  // popup returns at once, so the menu must live on the heap. It deletes itself on closing, or
  // goes with the row, its parent, if that is deleted first.
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  fillPlaylistMenu(*menu, model_, *playlist_);
  menu->popup(event->globalPos());
}

void fillPlaylistMenu(QMenu& menu, PlayerTabModel& model, const PlayerPlaylist& playlist) {
  // The actions take copies of the id and name and a guarded pointer to the model, so none of them
  // depends on the row or playlist that the menu was filled from.
  QPointer<PlayerTabModel> tab(&model);
  const QString id = playlist.id;
  const QString name = playlist.name;
  menu.addAction(talvenLocalized(QStringLiteral("player_pl_rename")), &model, [tab, id, name] {
    if (tab) tab->renamePlaylist(id, name);
  });
  // The library gets no delete entry, though it can still be given to the rename call above.
  if (id == kSidebarLibraryID) return;
  QAction* remove = menu.addAction(talvenLocalized(QStringLiteral("player_pl_delete")), &model, [tab, id] {
    if (tab) tab->deletePlaylist(id);
  });
  remove->setObjectName(QStringLiteral("destructive"));
}

PlayerSidebarView::PlayerSidebarView(PlayerTabModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kColumnSpacing);

  heading_ = new QLabel(this);
  heading_->setFont(pointFont(11, QFont::DemiBold));
  heading_->setContentsMargins(kHeadingPadX, kHeadingAbove, kHeadingPadX, kHeadingBelow);
  localizeText(*heading_, QStringLiteral("player_playlists"));
  column->addWidget(heading_, 0, Qt::AlignLeft);

  area_ = new QScrollArea(this);
  area_->setFrameShape(QFrame::NoFrame);
  area_->setWidgetResizable(true);
  area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area_->setAutoFillBackground(false);
  area_->viewport()->setAutoFillBackground(false);
  auto* rowsHolder = new QWidget;
  rowsHolder->setAutoFillBackground(false);
  rowsColumn_ = new QVBoxLayout(rowsHolder);
  rowsColumn_->setContentsMargins(0, 0, 0, 0);
  rowsColumn_->setSpacing(kColumnSpacing);
  // The stretch stays last and pushes the rows to the top when they do not fill the area;
  // rebuildRows must therefore insert before it, not append.
  rowsColumn_->addStretch(1);
  area_->setWidget(rowsHolder);
  rowsHolder->setAutoFillBackground(false);  // the scroll area turned it on
  column->addWidget(area_, 1);

  new_ = new PlayerSidebarButton(kNewSpacing, kNewPadX, kNewPadY, this);
  new_->label()->setFont(pointFont(12));
  localizeText(*new_->label(), QStringLiteral("player_new_playlist"));
  column->addWidget(new_);
  connect(new_, &QAbstractButton::clicked, &model_, &PlayerTabModel::newPlaylist);

  keepStyled(*this, [this] {
    setTextColour(heading_, sidebarWhite(0.55));  // fainter would not read on "surface"
    setTextColour(new_->label(), sidebarWhite(0.55));
    new_->glyph()->setPixmap(transportSymbol(QStringLiteral("plus"), kNewGlyph, sidebarWhite(0.55), devicePixelRatioF()));
  });
  // The library is looked up once for this connection. Without one at this point the pane stays
  // without rows, as no later signal reaches rebuildRows.
  if (PlayerLibrary* library = model_.library())
    connect(library, &PlayerLibrary::changed, this, &PlayerSidebarView::rebuildRows);
  rebuildRows();
}

void PlayerSidebarView::rebuildRows() {
  // A row may be the one whose click or menu led here: it goes once the event is done.
  for (PlayerPlaylistRow* row : std::as_const(rows_)) {
    // deleteLater leaves the old row in the layout until control is back in the event loop;
    // hidden, it takes no space there meanwhile.
    row->hide();
    row->deleteLater();
  }
  rows_.clear();
  PlayerLibrary* library = model_.library();
  if (!library) return;
  // Counting from 0 puts the new rows ahead of the old ones still waiting for deletion. With two
  // old rows and three new ones, the new take places 0 to 2, the hidden old ones move to 3 and 4,
  // and the stretch stays last.
  int at = 0;
  for (const PlayerPlaylist& playlist : library->playlists()) {
    auto* row = new PlayerPlaylistRow(model_, playlist, playlist.id == library->activeID());
    rowsColumn_->insertWidget(at++, row);
    rows_ << row;
  }
}
