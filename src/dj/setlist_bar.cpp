/*
 * Shows the setlists, the active one's tracks and two load buttons side by side, and takes tracks
 * from there to a deck. The setlists service holds the data: edits go to it, and its change
 * signals rebuild the rows. Loading runs from a double click, a menu or a load button through
 * loadInto to loadItem, which reports a refusal by a returned error key or by callback. Dropped
 * packages are copied to the crate folder first, then join the setlist they were dropped on. The
 * selection and the status key are the bar's own state.
 */
#include "dj/setlist_bar.h"

#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/tool_jobs.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/dialogs.h"
#include "core/log.h"
#include "core/reveal.h"
#include "dj/crate_copy.h"
#include "dj/deck_drop_target.h"
#include "dj/dj_chip.h"
#include "dj/dj_deck.h"
#include "dj/dj_engine.h"
#include "dj/dj_scroll_bar.h"
#include "dj/dj_prefs.h"
#include "dj/dj_symbols.h"
#include "dj/setlist_bar_rows.h"
#include "dj/setlist_codec.h"
#include "dj/setlists.h"
#include "player/music_library.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int kBarHeight = 168;
constexpr int kSetlistsWidth = 170;
constexpr int kLoadWidth = 96;

// Where the folder and file panels open when no other folder is known.
QString tracksFolder() { return musicLibraryRoot() + QStringLiteral("/tracks"); }

QWidget* columnDivider(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setFixedWidth(1);
  // Auto-fill paints the widget with its palette's Window colour, so the line needs no paint code
  // of its own, only a new palette when the theme changes.
  line->setAutoFillBackground(true);
  keepStyled(*line, [line] {
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, themeColor(QStringLiteral("line")));
    line->setPalette(palette);
  });
  return line;
}

// A plain symbol button in "textDim" with a help text.
QToolButton* symbolButton(QWidget* parent, const QString& symbol, const QString& helpKey, const char* name) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setAutoRaise(true);
  button->setIconSize(QSize(14, 14));
  localizeToolTip(*button, helpKey);
  // The tint is drawn into the icon's pixels, so a theme change needs a new icon. The symbol name
  // is copied because the closure outlives this call.
  keepStyled(*button, [button, symbol] {
    button->setIcon(QIcon(djSymbol(symbol, 14, themeColor(QStringLiteral("textDim")), button->devicePixelRatioF())));
  });
  return button;
}

// A list of rows on the bar's own background, its slim scroll bar shown while the rows overflow.
QScrollArea* rowList(QWidget* parent, QVBoxLayout*& rows) {
  // Returns the scroll area and hands the row layout back through the reference. Callers insert
  // rows by index, ahead of the closing stretch.
  auto* scroll = new QScrollArea(parent);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget(scroll);
  rows = new QVBoxLayout(content);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(1);
  rows->addStretch(1);
  // setWidget switches the content's auto-fill on, so it can be switched off only after this call.
  scroll->setWidget(content);
  // The scroll area fills the widget it is given; the rows lie on the bar's "surface".
  content->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  styleDJScrollBars(*scroll);
  return scroll;
}

void clearRows(QVBoxLayout& rows) {
  // The last entry is the stretch that keeps the rows at the top.
  while (rows.count() > 1) {
    // takeAt passes the layout item to the caller. Deleting the item below frees the layout's
    // entry, not the row widget, which deleteLater handles.
    QLayoutItem* item = rows.takeAt(0);
    // Later: the row may be the one whose click redraws the list. Hidden now, it is not drawn again.
    if (QWidget* row = item->widget()) {
      row->hide();
      row->deleteLater();
    }
    delete item;
  }
}

}  // namespace

// Starts loading a track and answers in two ways. A key is returned when the file cannot be
// reached; what the engine reports goes to installed or refused. An empty result means the load
// was handed to the engine or the user declined, and after declining neither callback runs.
std::string DJSetlistBar::loadItem(const TLVSetItem& item, const TLVSetlist& setlist, DJSlot slot,
                                   TALVENDJEngine& engine, std::function<void()> installed,
                                   std::function<void(const std::string& errorKey)> refused) {
  // No path at all counts as offline; a path without a file behind it counts as missing.
  const std::optional<QString> file = item.resolvedURL(setlist);
  if (!file) return "dj_err_offline";
  if (!QFileInfo::exists(*file)) return "dj_err_missing";
  // The question appears only with the guard on and the target deck playing; in other cases the
  // load goes straight on.
  if (djLoadGuard && engine.isPlaying(slot) &&
      !confirmAlert(localized(QStringLiteral("dj_deck_busy")), localized(QStringLiteral("dj_deck_busy_info")),
                    localized(QStringLiteral("dj_load_anyway"))))
    return "";
  engine.load(*file, slot,
              [installed = std::move(installed), refused = std::move(refused)](const std::string& errorKey) {
                // An empty key from the engine means success.
                if (errorKey.empty()) {
                  if (installed) installed();
                  return;
                }
                // Engine refusals beep here, while a returned key leaves the beep to the caller,
                // so one refusal gives one beep.
                djDropBeep();
                talvenLog(TALVENLogLevel::warning, errorKey);
                if (refused) refused(errorKey);
              });
  return "";
}

// The three columns are built first, because the show methods called by the handlers below use the
// layouts and buttons the column methods store in members.
DJSetlistBar::DJSetlistBar(Loaded onLoaded, DJSetlistServices services, QWidget* parent)
    : QWidget(parent), onLoaded_(std::move(onLoaded)), services_(services) {
  setFixedHeight(kBarHeight);
  auto* columns = new QHBoxLayout(this);
  columns->setContentsMargins(0, 0, 0, 0);
  columns->setSpacing(0);
  columns->addWidget(setlistsColumn());
  columns->addWidget(columnDivider(this));
  columns->addWidget(itemsColumn(), 1);
  columns->addWidget(columnDivider(this));
  columns->addWidget(loadColumn());

  connect(&services_.setlists, &TALVENSetlists::setlistsChanged, this, [this] {
    showSetlists();
    showItems();
  });
  // A change of the active setlist moves the lit row on the left and replaces the tracks, so both
  // lists are rebuilt.
  connect(&services_.setlists, &TALVENSetlists::activeIDChanged, this, [this] {
    showSetlists();
    showItems();
  });
  // Rows and load buttons take theme colours and texts when they are made or given a look, so a
  // style change renews them all.
  keepStyled(*this, [this] {
    showSetlists();
    showItems();
    showLoadButtons();
    update();
  });
}

QWidget* DJSetlistBar::setlistsColumn() {
  auto* column = new QWidget(this);
  column->setFixedWidth(kSetlistsWidth);
  auto* stack = new QVBoxLayout(column);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(8, 5, 8, 5);
  auto* title = new QLabel(column);
  title->setFont(pointFont(10, QFont::DemiBold));
  localizeText(*title, QStringLiteral("dj_setlists"));
  keepStyled(*title, [title] { setTextColour(title, themeColor(QStringLiteral("textDim"))); });
  header->addWidget(title);
  header->addStretch(1);
  QToolButton* add = symbolButton(column, QStringLiteral("plus"), QStringLiteral("dj_setlist_new"), "dj_setlist_new");
  connect(add, &QToolButton::clicked, this, &DJSetlistBar::newSetlist);
  header->addWidget(add);
  stack->addLayout(header);
  // rowList sets setlistRows_, the layout showSetlists fills.
  stack->addWidget(rowList(column, setlistRows_), 1);
  return column;
}

QWidget* DJSetlistBar::itemsColumn() {
  itemsColumn_ = new QWidget(this);
  itemsColumn_->setObjectName(QStringLiteral("dj_items_column"));
  // Without this the column gets no drag events, and the filter installed next would have none to
  // handle.
  itemsColumn_->setAcceptDrops(true);
  itemsColumn_->installEventFilter(this);
  auto* stack = new QVBoxLayout(itemsColumn_);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(8, 5, 8, 5);
  header->setSpacing(6);
  setlistName_ = new QLabel(itemsColumn_);
  setlistName_->setObjectName(QStringLiteral("dj_active_setlist"));
  setlistName_->setFont(pointFont(10, QFont::DemiBold));
  // A name such as "<b>Live</b>" is shown as typed; the default format would treat it as markup.
  setlistName_->setTextFormat(Qt::PlainText);
  header->addWidget(setlistName_);
  rootOffline_ = new QLabel(itemsColumn_);
  rootOffline_->setObjectName(QStringLiteral("dj_root_offline"));
  rootOffline_->setFont(pointFont(9, QFont::Bold));
  localizeText(*rootOffline_, QStringLiteral("dj_root_offline"));
  setTextColour(rootOffline_, djBarWarningColor());
  header->addWidget(rootOffline_);
  header->addStretch(1);
  statusLabel_ = new QLabel(itemsColumn_);
  statusLabel_->setObjectName(QStringLiteral("dj_status"));
  statusLabel_->setFont(pointFont(9));
  setTextColour(statusLabel_, djBarWarningColor());
  statusLabel_->hide();
  // status_ holds a text key, not the text, so a message on show can be translated again.
  followLanguage(*statusLabel_, [this] { statusLabel_->setText(localized(status_)); });
  header->addWidget(statusLabel_);
  QToolButton* add = symbolButton(itemsColumn_, QStringLiteral("plus.rectangle.on.folder"),
                                  QStringLiteral("dj_add_tracks"), "dj_add_tracks");
  connect(add, &QToolButton::clicked, this, &DJSetlistBar::addTracks);
  header->addWidget(add);
  stack->addLayout(header);
  // The list and the empty text below take the same stretch; showItems makes one of them visible
  // and hides the other.
  itemsScroll_ = rowList(itemsColumn_, itemRows_);
  stack->addWidget(itemsScroll_, 1);
  emptyText_ = new QLabel(itemsColumn_);
  emptyText_->setObjectName(QStringLiteral("dj_setlist_empty"));
  emptyText_->setFont(pointFont(11));
  emptyText_->setAlignment(Qt::AlignCenter);
  localizeText(*emptyText_, QStringLiteral("dj_setlist_empty"));
  stack->addWidget(emptyText_, 1);
  keepStyled(*itemsColumn_, [this] {
    setTextColour(setlistName_, themeColor(QStringLiteral("textDim")));
    setTextColour(emptyText_, themeColor(QStringLiteral("textDim")));
  });
  return itemsColumn_;
}

QWidget* DJSetlistBar::loadColumn() {
  auto* column = new QWidget(this);
  column->setFixedWidth(kLoadWidth);
  auto* stack = new QVBoxLayout(column);
  stack->setContentsMargins(8, 8, 8, 8);
  stack->setSpacing(8);
  stack->addStretch(1);
  for (const DJSlot slot : djSlots) {
    // One string is both the object name and the text key, made from the slot's text.
    const QString key = QStringLiteral("dj_load_") + QString::fromStdString(djSlotText(slot));
    auto* button = new DJChip(column);
    button->setObjectName(key);
    // showLoadButtons casts the button's effect back to this type, so it must not be replaced by
    // another kind.
    button->setGraphicsEffect(new QGraphicsOpacityEffect(button));
    localizeText(*button, key);
    connect(button, &DJChip::clicked, this, [this, slot] { loadSelected(slot); });
    stack->addWidget(button);
    (slot == DJSlot::a ? loadA_ : loadB_) = button;
  }
  stack->addStretch(1);
  auto* hint = new QLabel(column);
  hint->setObjectName(QStringLiteral("dj_dbl_hint"));
  hint->setFont(pointFont(9));
  hint->setAlignment(Qt::AlignCenter);
  hint->setWordWrap(true);
  localizeText(*hint, QStringLiteral("dj_dbl_hint"));
  keepStyled(*hint, [hint] { setTextColour(hint, themeColor(QStringLiteral("textDim"))); });
  stack->addWidget(hint);
  return column;
}

void DJSetlistBar::showSetlists() {
  clearRows(*setlistRows_);
  const QString activeID = services_.setlists.activeID();
  int at = 0;
  for (const TLVSetlist& setlist : services_.setlists.setlists()) {
    // The closures keep a copy of the id, not the setlist, so they stay usable after the list they
    // came from has changed.
    const QString id = setlist.id;
    auto* row = new DJSetlistRow(
        setlist.name, setlist.items.size(), TALVENSetlists::isRootOnline(setlist, QString()),
        {.click = [this, id] { selectSetlist(id); },
         .doubleClick = {},
         .menu = [this, id](const QPoint& pos) { showSetlistMenu(id, pos); }});
    row->setLit(id == activeID);
    // at counts up from 0, so rows keep the service's order and the stretch stays last.
    setlistRows_->insertWidget(at++, row);
  }
}

// Rebuilds the track rows from the active setlist. Without one, the name is a dash, the offline
// mark is hidden and the empty text shows, as it does for a setlist without tracks.
void DJSetlistBar::showItems() {
  clearRows(*itemRows_);
  const std::optional<TLVSetlist> active = services_.setlists.active();
  setlistName_->setText(active ? active->name : QStringLiteral("\u2014"));
  rootOffline_->setVisible(active && !TALVENSetlists::isRootOnline(*active, QString()));
  const bool hasItems = active && !active->items.isEmpty();
  itemsScroll_->setVisible(hasItems);
  emptyText_->setVisible(!hasItems);
  if (!hasItems) return;
  int at = 0;
  for (const TLVSetItem& item : active->items) {
    auto* row = new DJSetItemRow(
        item.title, item.ref, item.bpm, item.energy, item.resolvedURL(*active).has_value(),
        {.click = [this, ref = item.ref] { setSelectedRef(ref); },
         .doubleClick =
             [this, item] {
               // The deck is chosen at the double click, not when the row is built, so the current
               // setting and engine state count.
               loadInto(item, djAutoSlot ? services_.engine.suggestSlot() : DJSlot::a);
             },
         .menu = [this, item](const QPoint& pos) { showItemMenu(item, pos); }});
    // Rows are compared by ref, so a rebuilt list keeps the selected track lit.
    row->setLit(item.ref == selectedRef_);
    itemRows_->insertWidget(at++, row);
  }
}

void DJSetlistBar::showLoadButtons() {
  // The buttons work only while a track is selected.
  const bool enabled = !selectedRef_.isEmpty();
  for (DJChip* button : {loadA_, loadB_}) {
    const QColor tint = button == loadA_ ? djDeckAColor() : djDeckBColor();
    // The width is the column's 96 less its two margins of 8: 80.
    button->setLook({Qt::transparent, withOpacity(tint, 0.6), tint, pointFont(12, QFont::Bold), 6, {}, {}, 0,
                     QSize(kLoadWidth - 16, 30)});
    button->setEnabled(enabled);
    // The cast relies on the opacity effect loadColumn gave both buttons.
    static_cast<QGraphicsOpacityEffect*>(button->graphicsEffect())->setOpacity(enabled ? 1.0 : 0.4);
  }
}

// Changes the selection in place. The same ref again does nothing and emits nothing. The member is
// set before showLoadButtons, which reads it.
void DJSetlistBar::setSelectedRef(const QString& ref) {
  if (selectedRef_ == ref) return;
  selectedRef_ = ref;
  // The rows stay: a double click arrives at the row its first press selected.
  for (DJSetItemRow* row : itemsColumn_->findChildren<DJSetItemRow*>()) row->setLit(row->ref() == ref);
  showLoadButtons();
  Q_EMIT selectedRefChanged();
}

// Takes a text key; an empty one hides the label. Repeating the current key emits no signal.
void DJSetlistBar::setStatus(const QString& key) {
  if (status_ == key) return;
  status_ = key;
  statusLabel_->setText(localized(status_));
  statusLabel_->setVisible(!status_.isEmpty());
  Q_EMIT statusChanged();
}

void DJSetlistBar::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The guard, automatic deck and crate settings are globals read at the moment of use, so they
  // are loaded anew whenever the bar appears.
  loadDJPrefs();
}

void DJSetlistBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), themeColor(QStringLiteral("surface")));
}

// Handles drags for the track column on the bar's behalf. True ends the event here; false passes
// it on to the column.
bool DJSetlistBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched != itemsColumn_) return false;
  switch (event->type()) {
    case QEvent::DragEnter: {
      auto* enter = static_cast<QDragEnterEvent*>(event);
      // Without an active setlist there is nothing to add to, so the drag is turned down on entry.
      if (!services_.setlists.active() || !enter->mimeData()->hasUrls()) return false;
      enter->acceptProposedAction();
      return true;
    }
    // Qt sends move events only after the enter event was accepted, so the conditions are not
    // tested again.
    case QEvent::DragMove:
      static_cast<QDragMoveEvent*>(event)->acceptProposedAction();
      return true;
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      // The callback holds a guarded pointer, so a bar destroyed before it runs is left alone.
      QPointer<DJSetlistBar> self(this);
      // The active setlist is tested again at the drop; without one, no packages are collected.
      const bool taken = services_.setlists.active() &&
                         collectDroppedPackages(*drop->mimeData(), [self](const QStringList& packages) {
                           if (self) self->addDroppedFiles(packages);
                         });
      if (taken)
        drop->acceptProposedAction();
      else
        drop->ignore();
      return true;
    }
    default:
      return false;
  }
}

// Saves the setlist before making it active and before setting its root, since both later calls
// refer to it by id. A cancelled or empty name, or a failed save, ends it with nothing activated.
void DJSetlistBar::newSetlist() {
  const std::optional<QString> name = promptText(localized(QStringLiteral("dj_setlist_new")), QString());
  if (!name || name->isEmpty()) return;
  TLVSetlist setlist;
  setlist.id = newSetlistID();
  setlist.name = *name;
  setlist.roots = defaultSetlistRoots();
  if (!services_.setlists.save(setlist)) return;
  services_.setlists.setActiveID(setlist.id);
  // With the library as crate the default roots stay. Otherwise the crate folder becomes the root,
  // unless djCrateFolder gives none.
  if (djCrate == QStringLiteral("library")) return;
  if (const std::optional<QString> crate = djCrateFolder()) services_.setlists.setRoot(setlist.id, QString(), *crate);
}

// Gives up scoped folder access before switching. The selection is cleared because loadSelected
// looks the ref up in the active setlist's tracks. A click on the setlist already active clears it
// too.
void DJSetlistBar::selectSetlist(const QString& id) {
  releaseAllScopedAccess();
  services_.setlists.setActiveID(id);
  setSelectedRef(QString());
}

void DJSetlistBar::chooseRoot(const QString& id) {
  TALVENFolderPanel panel;
  panel.folder = tracksFolder();
  if (const std::optional<QString> folder = talvenDialogs().chooseFolder(panel))
    services_.setlists.setRoot(id, QString(), *folder);
}

void DJSetlistBar::renameSetlist(const QString& id) {
  QString current;
  // Finds the present name to hand to the prompt; an id no longer in the list gives an empty one.
  for (const TLVSetlist& setlist : services_.setlists.setlists())
    if (setlist.id == id) current = setlist.name;
  const std::optional<QString> name = promptText(localized(QStringLiteral("dj_setlist_rename")), current);
  if (name && !name->isEmpty()) services_.setlists.renameSetlist(id, *name);
}

void DJSetlistBar::addTracks() {
  const std::optional<TLVSetlist> active = services_.setlists.active();
  if (!active) return;
  TALVENFilePanel panel;
  panel.nameFilters = {QStringLiteral("*.tlv")};
  // Opens at the active setlist's root folder, or at the library's tracks folder when the setlist
  // has none.
  panel.folder = TALVENSetlists::rootFolder(*active, QString()).value_or(tracksFolder());
  const QStringList files = talvenDialogs().chooseFilesToOpen(panel);
  // Files are added one by one: a refused file sets the status, and the rest are still tried. A
  // cancelled panel gives no files.
  for (const QString& file : files)
    if (!services_.setlists.addItem(file, active->id)) setStatus(QStringLiteral("setlist_outside_root"));
}

void DJSetlistBar::addDroppedFiles(const QStringList& packages) {
  const std::optional<TLVSetlist> active = services_.setlists.active();
  if (!active || packages.isEmpty()) return;
  // The crate folder is settled before any copying starts; without one, the whole drop ends with
  // the copy error.
  const std::optional<QString> crate = crateFolderForCopy();
  if (!crate) {
    setStatus(QString::fromStdString(djErrCopy));
    return;
  }
  // A large package takes seconds to copy: the pool copies one package after
  // the other and each copy joins the setlist the files were dropped on, in
  // order, on the main thread. A bar that is gone by then adds nothing more.
  using Copy = std::optional<QString>;
  // The first closure runs on the pool and touches only its own copies of the paths and the
  // folder. A copy without a value stands for a failed one and is reported like the others, so the
  // remaining packages still go on.
  ToolJobs::reportBeside<Copy>(
      this,
      [packages, folder = *crate](const std::function<void(const Copy&)>& report) {
        for (const QString& package : packages) report(crateCopyInto(package, folder));
      },
      [this, id = active->id](const Copy& copy) { addCopy(copy, id); });
}

// Tells two failures apart: the package could not be copied, or the setlist did not take the copy.
void DJSetlistBar::addCopy(const std::optional<QString>& copy, const QString& setlistID) {
  if (!copy)
    setStatus(QString::fromStdString(djErrCopy));
  else if (!services_.setlists.addItem(*copy, setlistID))
    setStatus(QStringLiteral("setlist_outside_root"));
}

void DJSetlistBar::loadInto(const TLVSetItem& item, DJSlot slot) {
  const std::optional<TLVSetlist> active = services_.setlists.active();
  if (!active) return;
  // The engine keeps both callbacks until it has an answer, so they check that the bar still
  // exists.
  QPointer<DJSetlistBar> self(this);
  const std::string result = loadItem(
      item, *active, slot, services_.engine,
      [self, slot] {
        if (self && self->onLoaded_) self->onLoaded_(slot);
      },
      [self, slot](const std::string& errorKey) {
        if (self && self->onRefused) self->onRefused(slot, errorKey);
      });
  // Handles the refusals known at once. Those the engine reports go through the callback above,
  // which informs onRefused but leaves the status line as it is.
  if (!result.empty()) {
    djDropBeep();
    if (onRefused) onRefused(slot, result);
  }
  // An empty result clears an earlier message, also when the user declined the load.
  setStatus(QString::fromStdString(result));
}

// Loads the first track with the selected ref. If the active setlist has no such track, nothing
// happens.
void DJSetlistBar::loadSelected(DJSlot slot) {
  const std::optional<TLVSetlist> active = services_.setlists.active();
  if (!active) return;
  for (const TLVSetItem& item : active->items)
    if (item.ref == selectedRef_) return loadInto(item, slot);
}

void DJSetlistBar::showSetlistMenu(const QString& id, const QPoint& globalPos) {
  QMenu menu(this);
  // The actions copy the id, as the row that passed it may be rebuilt while the menu is open.
  menu.addAction(localized(QStringLiteral("dj_setlist_root")), this, [this, id] { chooseRoot(id); });
  menu.addAction(localized(QStringLiteral("dj_setlist_rename")), this, [this, id] { renameSetlist(id); });
  menu.addSeparator();
  menu.addAction(localized(QStringLiteral("dj_setlist_delete")), this,
                 [this, id] { services_.setlists.deleteSetlist(id); });
  // exec returns once the menu has closed, so the menu can live on the stack.
  menu.exec(globalPos);
}

void DJSetlistBar::showItemMenu(const TLVSetItem& item, const QPoint& globalPos) {
  QMenu menu(this);
  menu.addAction(localized(QStringLiteral("dj_load_a")), this, [this, item] { loadInto(item, DJSlot::a); });
  menu.addAction(localized(QStringLiteral("dj_load_b")), this, [this, item] { loadInto(item, DJSlot::b); });
  menu.addSeparator();
  menu.addAction(localized(QStringLiteral("dj_reveal")), this, [this, item] {
    // The setlist is asked for when the action is chosen, not when the menu opens. A track whose
    // path cannot be resolved is not revealed.
    if (const std::optional<TLVSetlist> active = services_.setlists.active())
      if (const std::optional<QString> file = item.resolvedURL(*active)) revealInFinder(*file);
  });
  menu.addAction(localized(QStringLiteral("dj_remove")), this, [this, item] {
    if (const std::optional<TLVSetlist> active = services_.setlists.active())
      services_.setlists.removeItem(item.ref, active->id);
  });
  menu.exec(globalPos);
}
