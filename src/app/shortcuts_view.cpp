/*
 * Builds a widget tree from the shared section table once, then changes only texts, colours and
 * visibility on it. The constructor fills in the key texts and leaves titles and descriptions
 * empty; applyTextsAndColours supplies those, and keepStyled receives it as its callback. Typing
 * enters setQuery through the field's textChanged signal. Both setQuery and applyTextsAndColours
 * run filter, which compares query_ with the texts the labels hold at that moment, so texts must
 * be set before filtering. sections_ keeps plain pointers to widgets that their Qt parents own.
 */
#include "app/shortcuts_view.h"

#include "app/control_symbol.h"
#include "app/lang.h"
#include "app/shortcut_table.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kKeyColumnWidth = 120;
constexpr int kSearchWidth = 160;
constexpr int kShortcutSymbolSize = 12;

// Sets both text roles because a label draws with WindowText and a line edit with Text; Window and
// Base are paired for the same reason. The default background is an invalid colour and leaves
// those two roles alone. Starting from the widget's own palette keeps its remaining roles.
void setColours(QWidget* widget, const QColor& text, const QColor& background = QColor()) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Text, text);
  if (background.isValid()) {
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::Base, background);
  }
  widget->setPalette(palette);
}

}  // namespace

ShortcutsView::ShortcutsView(QWidget* parent) : QWidget(parent) {
  setMinimumSize(480, 520);

  title_ = new QLabel(this);
  title_->setFont(letterSpaced(monospacedFont(11, QFont::Medium), 2));
  searchBox_ = new QFrame(this);
  searchBox_->setAutoFillBackground(false);
  searchSymbol_ = new QLabel(searchBox_);
  search_ = new QLineEdit(searchBox_);
  search_->setFrame(false);
  search_->setFixedWidth(kSearchWidth);
  search_->setFont(pointFont(12));
  connect(search_, &QLineEdit::textChanged, this, &ShortcutsView::setQuery);
  auto* searchRow = new QHBoxLayout(searchBox_);
  searchRow->setContentsMargins(8, 4, 8, 4);
  searchRow->setSpacing(6);
  searchRow->addWidget(searchSymbol_);
  searchRow->addWidget(search_);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(18, 12, 18, 12);
  header->setSpacing(10);
  header->addWidget(title_);
  header->addStretch(1);
  header->addWidget(searchBox_);

  divider_ = new QFrame(this);
  divider_->setFrameShape(QFrame::HLine);
  divider_->setFrameShadow(QFrame::Plain);

  auto* card = new QWidget;
  auto* cardColumn = new QVBoxLayout(card);
  cardColumn->setContentsMargins(18, 18, 18, 18);
  cardColumn->setSpacing(18);
  for (const TALVENShortcutSection& section : shortcutSections()) {
    // The values follow the field order of SectionWidgets. The title label stays null until it is
    // made below, inside the section widget.
    SectionWidgets built{section.titleKey, new QWidget(card), nullptr, {}};
    auto* column = new QVBoxLayout(built.section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    built.title = new QLabel(built.section);
    built.title->setFont(letterSpaced(monospacedFont(10, QFont::Bold), 1));
    column->addWidget(built.title);
    column->addSpacing(2);
    for (const TALVENShortcutRow& row : section.rows) {
      // Only the key of the description is stored here, so the text can be looked up again when
      // the language changes.
      RowWidgets rowWidgets{row.descriptionKey, new QWidget(built.section), nullptr, nullptr};
      auto* line = new QHBoxLayout(rowWidgets.row);
      line->setContentsMargins(0, 2, 0, 2);
      line->setSpacing(14);
      rowWidgets.keys = new QLabel(row.keys, rowWidgets.row);
      rowWidgets.keys->setFont(monospacedFont(11, QFont::DemiBold));
      // A fixed width with right alignment ends the key texts on one edge and starts the
      // descriptions in one column, 120 + 14 = 134 pixels from the row's left.
      rowWidgets.keys->setFixedWidth(kKeyColumnWidth);
      rowWidgets.keys->setAlignment(Qt::AlignRight | Qt::AlignBaseline);
      rowWidgets.description = new QLabel(rowWidgets.row);
      rowWidgets.description->setFont(pointFont(12));
      // The two labels use different fonts and sizes (11 and 12), so they are lined up by baseline
      // rather than by centre.
      line->addWidget(rowWidgets.keys, 0, Qt::AlignBaseline);
      line->addWidget(rowWidgets.description, 0, Qt::AlignBaseline);
      line->addStretch(1);
      column->addWidget(rowWidgets.row);
      built.rows.push_back(rowWidgets);
    }
    cardColumn->addWidget(built.section);
    // Moved only after its rows are complete, since built must not be used for them afterwards.
    sections_.push_back(std::move(built));
  }
  // Takes up the height left when filtering hides rows, which keeps the remaining sections at the
  // top.
  cardColumn->addStretch(1);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The scroll area takes ownership of the card, which was made without a parent.
  scroll->setWidget(card);
  // The card shows the view's own background.
  scroll->viewport()->setAutoFillBackground(false);
  // Must follow setWidget, which switches the card's background filling on.
  card->setAutoFillBackground(false);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addLayout(header);
  column->addWidget(divider_);
  column->addWidget(scroll, 1);

  // Comes last because the callback uses the widgets made above and walks the filled sections_.
  keepStyled(*this, [this] { applyTextsAndColours(); });
}

// Serves both typing and calls from code. query_ is stored before the field is touched: setText
// emits textChanged, which calls this method again with the same text, and the first line then
// returns. One change therefore filters and signals once.
void ShortcutsView::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  // Typed text is already in the field; setting it again would move the cursor to the end.
  if (search_->text() != query) search_->setText(query);
  filter();
  Q_EMIT queryChanged();
}

void ShortcutsView::filter() {
  for (SectionWidgets& section : sections_) {
    bool any = false;
    for (RowWidgets& row : section.rows) {
      const bool match = shortcutRowMatches(row.keys->text(), row.description->text(), query_);
      row.row->setVisible(match);
      // Collected from the match results, not from isVisible, which is false for rows while the
      // view itself is not shown.
      any = any || match;
    }
    section.section->setVisible(any);
  }
}

void ShortcutsView::applyTextsAndColours() {
  const QColor dim = themeColor(QStringLiteral("textDim"));
  const QColor primary = themeColor(QStringLiteral("textPrimary"));
  const QColor accent = themeColor(QStringLiteral("accent"));
  title_->setText(localized(QStringLiteral("shortcuts_title")).toUpper());
  setColours(title_, themeColor(QStringLiteral("glow")));
  search_->setPlaceholderText(localized(QStringLiteral("sc_search")));
  setColours(search_, primary, themeColor(QStringLiteral("surface")));
  // Read again after setColours so that the colours just set are kept when the placeholder colour
  // is added.
  QPalette placeholder = search_->palette();
  placeholder.setColor(QPalette::PlaceholderText, dim);
  search_->setPalette(placeholder);
  // The symbol's colour is part of the pixmap, so a new theme needs a new pixmap.
  searchSymbol_->setPixmap(controlSymbol(QStringLiteral("magnifyingglass"), kShortcutSymbolSize, dim, qApp->devicePixelRatio()));
  // Alpha 90 of 255 draws the line at about 35 percent of the dim colour.
  setColours(divider_, QColor(dim.red(), dim.green(), dim.blue(), 90));
  for (SectionWidgets& section : sections_) {
    section.title->setText(localized(section.titleKey));
    setColours(section.title, dim);
    for (RowWidgets& row : section.rows) {
      row.description->setText(localized(row.descriptionKey));
      setColours(row.keys, accent);
      setColours(row.description, primary);
    }
  }
  // Descriptions are searched in the language shown.
  filter();
  // The box has no fill of its own; repainting it also repaints the part of the view beneath it,
  // where paintEvent draws its surface.
  searchBox_->update();
}

void ShortcutsView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), themeColor(QStringLiteral("base")));
  // The search box: the surface colour with rounded corners.
  painter.setRenderHint(QPainter::Antialiasing);
  // No outline, so the shape is only the fill. It has the same colour as the field's Base, and the
  // field blends into the box.
  painter.setPen(Qt::NoPen);
  painter.setBrush(themeColor(QStringLiteral("surface")));
  // The box is a direct child of the view, so its geometry is already in the painter's
  // coordinates.
  painter.drawRoundedRect(QRectF(searchBox_->geometry()), 6, 6);
}
