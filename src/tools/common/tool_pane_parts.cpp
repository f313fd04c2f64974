/*
 * Builds the widgets the tool panes share and keeps their texts and colours current. Fixed sizes
 * and fonts are set once in the constructors, while anything that depends on theme or language
 * sits in a callback given to keepStyled or followLanguage. Cards go a step further: they store
 * colour functions and call them in paintEvent, so their callback only asks for a repaint. The
 * plates of the drop zone and the cards share one painting helper, and the results table joins a
 * header row to a styled list.
 */
#include "tools/common/tool_pane_parts.h"

#include "analysis/tool_table_cell.h"
#include "app/hub_card.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "tools/common/pick_audio_file.h"
#include "tools/common/tool_symbols.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

namespace {

// Fills a rounded plate and then strokes its edge. The half-pixel inset keeps a 1 wide line wholly
// inside the widget: at width 100 the path runs from 0.5 to 99.5, so the line covers 0 to 1 and 99
// to 100.
void paintPanePlate(QWidget& widget, const QColor& fill, const QColor& outline, qreal radius = 8) {
  QPainter painter(&widget);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(widget.rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  painter.fillPath(shape, fill);
  // A fully transparent outline is how callers ask for a plate without a border.
  if (outline.alpha() == 0) return;
  painter.setPen(QPen(outline, 1));
  painter.drawPath(shape);
}

}  // namespace

ToolPaneHeader::ToolPaneHeader(const QString& titleKey, const QString& subtitleKey, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  // The titles take the free width, so the subtitle wraps only when the pane is narrow.
  row->addWidget(hubHeader(titleKey, subtitleKey, QStringLiteral("textPrimary"), 2, this), 1, Qt::AlignVCenter);
  trailing_ = new QHBoxLayout;
  trailing_->setSpacing(10);
  row->addLayout(trailing_);
}

ToolDropZone::ToolDropZone(const QString& symbol, const QString& dropKey, const QString& hintKey,
                           const QString& pickKey, std::function<void()> pick, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("dropZone"));
  setProperty("symbol", symbol);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  auto* column = new QVBoxLayout(this);
  column->setSpacing(10);
  // This stretch and the equal one at the end share the spare height, which keeps the content
  // centred vertically.
  column->addStretch(1);
  auto* icon = new QLabel(this);
  icon->setFixedSize(34, 34);
  column->addWidget(icon, 0, Qt::AlignHCenter);
  auto* drop = new QLabel(this);
  drop->setObjectName(QStringLiteral("dropText"));
  drop->setFont(pointFont(12));
  column->addWidget(drop, 0, Qt::AlignHCenter);
  auto* hint = new QLabel(this);
  hint->setObjectName(QStringLiteral("dropHint"));
  hint->setFont(pointFont(10));
  column->addWidget(hint, 0, Qt::AlignHCenter);
  buttons_ = new QHBoxLayout;
  buttons_->setSpacing(8);
  pick_ = new QPushButton(this);
  pick_->setObjectName(QStringLiteral("pick"));
  pick_->setFont(pointFont(11));
  // pick is called unchecked, so it must hold a function; an empty one would throw on the first
  // click.
  connect(pick_, &QPushButton::clicked, this, [pick = std::move(pick)] { pick(); });
  buttons_->addWidget(pick_);
  column->addLayout(buttons_);
  // addLayout takes no alignment, unlike addWidget, so the button row is centred in a separate
  // step.
  column->setAlignment(buttons_, Qt::AlignHCenter);
  column->addStretch(1);
  // The keys and label pointers are captured by copy because this runs again after the
  // constructor's arguments are gone. The icon is a pixmap already drawn in its colour, so a new
  // theme needs a new pixmap.
  keepStyled(*this, [=, this] {
    const QColor dim = themeColor(QStringLiteral("textDim"));
    icon->setPixmap(toolSymbol(symbol, 34, dim, devicePixelRatioF()));
    drop->setText(talvenLocalized(dropKey));
    setTextColour(drop, dim);
    hint->setText(talvenLocalized(hintKey));
    // Full "textDim": faded further, the small hint would not read against the plate.
    setTextColour(hint, dim);
    pick_->setText(talvenLocalized(pickKey));
    update();
  });
}

// Buttons line up to the right of the pick button in the order of the calls. The zone is their
// parent and deletes them, so the caller must not.
QPushButton* ToolDropZone::addPickButton(const QString& labelKey, std::function<void()> pick) {
  auto* button = new QPushButton(this);
  button->setObjectName(labelKey);
  button->setFont(pointFont(11));
  connect(button, &QPushButton::clicked, this, [pick = std::move(pick)] { pick(); });
  followLanguage(*button, [button, labelKey] { button->setText(talvenLocalized(labelKey)); });
  buttons_->addWidget(button);
  return button;
}

void ToolDropZone::paintEvent(QPaintEvent*) {
  paintPanePlate(*this, themeColor(QStringLiteral("surface")), Qt::transparent);
}

// Captures the role's name, not its colour, so each call asks the current theme.
ToolColour toolRole(const QString& role) {
  return [role] { return themeColor(role); };
}

// fill is called at every paint and must hold a function; outline may be empty. When a colour
// function depends on the pane's own state, the pane has to call update() after changing that
// state, since only restyling triggers a repaint here.
ToolCard::ToolCard(ToolColour fill, ToolColour outline, QWidget* parent)
    : QWidget(parent), fill_(std::move(fill)), outline_(std::move(outline)) {
  keepStyled(*this, [this] { update(); });
}

void ToolCard::setRadius(qreal radius) {
  radius_ = radius;
  update();
}

void ToolCard::paintEvent(QPaintEvent*) {
  paintPanePlate(*this, fill_(), outline_ ? outline_() : QColor(Qt::transparent), radius_);
}

ToolSettingsCard::ToolSettingsCard(QWidget* parent)
    : ToolCard(toolRole(QStringLiteral("surface")), toolRole(QStringLiteral("line")), parent) {
  setObjectName(QStringLiteral("settingsCard"));
  rows_ = new QVBoxLayout(this);
  rows_->setContentsMargins(12, 12, 12, 12);
  rows_->setSpacing(8);
  rows_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

QLabel* toolLabel(const QString& key, QWidget* parent) {
  auto* label = new QLabel(parent);
  // The key serves as object name, so the label can be found whatever language it shows.
  label->setObjectName(key);
  label->setFont(letterSpaced(monospacedFont(8, QFont::DemiBold), 1));
  keepStyled(*label, [label, key] {
    label->setText(talvenLocalized(key).toUpper());
    setTextColour(label, themeColor(QStringLiteral("textDim")));
  });
  return label;
}

ToolSymbolLabel::ToolSymbolLabel(const QString& symbol, int points, ToolColour colour, QWidget* parent)
    : QLabel(parent), points_(points), colour_(std::move(colour)) {
  // The property is the only place the symbol's name is kept, and draw() reads it back from there.
  // Changing the property alone does not redraw; setSymbol does both.
  setProperty("symbol", symbol);
  setFixedSize(points, points);
  setAlignment(Qt::AlignCenter);
  keepStyled(*this, [this] { draw(); });
}

void ToolSymbolLabel::setSymbol(const QString& symbol, ToolColour colour) {
  setProperty("symbol", symbol);
  colour_ = std::move(colour);
  // Comes last because draw() reads both the name and the colour set above.
  draw();
}

void ToolSymbolLabel::draw() {
  setPixmap(toolSymbol(property("symbol").toString(), points_, colour_(), devicePixelRatioF()));
}

ToolTableHeader::ToolTableHeader(std::vector<ToolTableColumn> columns, int points, QWidget* parent, int inset)
    : QWidget(parent), columns_(std::move(columns)), points_(points), inset_(inset) {
  setObjectName(QStringLiteral("tableHeader"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 4, 0, 4 + 1);  // the divider below the padding
  row->setSpacing(0);
  // The cells show their text as given, so a change of language builds them anew.
  followLanguage(*this, [this] { build(); });
  keepStyled(*this, [this] {
    // Recolours the existing cells in place; build() colours the ones it makes itself.
    for (QLabel* label : findChildren<QLabel*>()) setTextColour(label, themeColor(QStringLiteral("textDim")));
    update();
  });
}

void ToolTableHeader::paintEvent(QPaintEvent*) {
  // The divider under the titles.
  QPainter(this).fillRect(QRect(0, height() - 1, width(), 1), themeColor(QStringLiteral("line")));
}

// Replaces all title cells with new ones in the current language. The cast relies on the
// constructor having installed a QHBoxLayout.
void ToolTableHeader::build() {
  auto* row = static_cast<QHBoxLayout*>(layout());
  // takeAt hands the item over to the caller, and deleting an item does not delete its widget, so
  // both are deleted here. With no cells yet the loop does nothing.
  while (QLayoutItem* item = row->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (const ToolTableColumn& each : columns_) {
    // An empty key stays empty and a verbatim key such as "LUFS" is shown as it stands; neither is
    // looked up.
    const QString title = each.key.isEmpty() || each.verbatim ? each.key : talvenLocalized(each.key);
    QWidget* cell = toolTableCell(title, each.width, each.alignment, this);
    cell->setContentsMargins(inset_, 0, inset_, 0);
    cell->setFont(monospacedFont(points_, QFont::DemiBold));
    setTextColour(cell, themeColor(QStringLiteral("textDim")));
    // A column with a width gets stretch 0 and keeps to it; columns of width 0 get stretch 1 and
    // share what is left equally.
    row->addWidget(cell, each.width > 0 ? 0 : 1);
  }
}

ToolStatusLine::ToolStatusLine(bool withProgress, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("statusLine"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("statusText"));
  text_->setFont(monospacedFont(11));
  column->addWidget(text_);
  if (withProgress) {
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(4);
    column->addWidget(bar_);
  }
  keepStyled(*this, [this] { setTextColour(text_, themeColor(QStringLiteral("textDim"))); });
  // Hidden until showJob brings a text.
  setVisible(false);
}

void ToolStatusLine::showJob(const QString& text, double fraction) {
  text_->setText(text);
  // The clamp keeps the value inside the bar's range of 0 to 1000: 0.4567 becomes 457, 1.2 becomes
  // 1000 and -0.1 becomes 0.
  if (bar_) bar_->setValue(static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * 1000.0)));
  setVisible(!text.isEmpty());
}

QString ToolStatusLine::text() const { return text_->text(); }

int ToolStatusLine::progress() const { return bar_ ? bar_->value() : -1; }

QListWidget* toolResultList(const QString& name, QWidget* parent) {
  auto* list = new QListWidget(parent);
  list->setObjectName(name);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setFrameShape(QFrame::NoFrame);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  keepStyled(*list, [list] {
    // Starts from the list's present palette, so roles not set here keep their colours.
    QPalette palette = list->palette();
    palette.setColor(QPalette::Base, themeColor(QStringLiteral("base")));
    palette.setColor(QPalette::Highlight, withOpacity(themeColor(QStringLiteral("accent")), 0.22));
    palette.setColor(QPalette::HighlightedText, themeColor(QStringLiteral("textPrimary")));
    list->setPalette(palette);
  });
  return list;
}

QListWidget* toolResultTable(QWidget& box, std::vector<ToolTableColumn> columns, int inset, const QString& listName) {
  // The box must not have a layout yet, because Qt does not install a second one on a widget.
  auto* column = new QVBoxLayout(&box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new ToolTableHeader(std::move(columns), 10, &box, inset));
  QListWidget* list = toolResultList(listName, &box);
  column->addWidget(list, 1);
  return list;
}

// An empty result means only that no row is selected. A selected row whose text is not a valid id
// gives a null QUuid inside the optional, so a caller that needs a real id must check isNull() as
// well.
std::optional<QUuid> toolSelectedId(const QListWidget& list) {
  const QList<QListWidgetItem*> chosen = list.selectedItems();
  if (chosen.isEmpty()) return std::nullopt;
  return QUuid(chosen.front()->data(Qt::UserRole).toString());
}

ToolFileSlot::ToolFileSlot(ToolColour fill, ToolColour outline, QWidget* parent)
    : ToolCard(std::move(fill), std::move(outline), parent) {
  setAcceptDrops(true);
}

void ToolFileSlot::dragEnterEvent(QDragEnterEvent* event) {
  // The same filter as in dropEvent, so a drag is accepted on entering only when it holds
  // something the drop can use.
  if (!droppedFileURLs(*event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void ToolFileSlot::dropEvent(QDropEvent* event) {
  const QList<QUrl> files = droppedFileURLs(*event->mimeData());
  if (files.isEmpty()) {
    event->ignore();
    return;
  }
  // The event is answered before the signal, since directly connected slots run inside the emit.
  event->acceptProposedAction();
  Q_EMIT chosen(files.front());
}
