/*
 * Shows the notes of a result as a column of clickable cards, or a box saying there are none.
 * showNotes rebuilds the cards when the list of note ids changes and otherwise only passes on
 * which segment is marked. A click does not mark the card itself: it reports the card's segment
 * through the mark callback, and the highlight changes once the owner calls showNotes with the new
 * segment.
 */
#include "tools/reference/refplus_findings.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "tools/common/severity.h"
#include "tools/common/tool_pane_parts.h"
#include "tools/reference/refplus_title.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr qreal kCardRadius = 8;
constexpr double kMarkedOpacity = 0.5;
constexpr double kBodyOpacity = 0.85;
constexpr double kNothingOpacity = 0.1;
constexpr int kSymbolColumn = 18;

// A wrapped text of the card; clicks go through it to the card.
QLabel* cardText(const QString& name, const std::string& text, const QFont& font, QWidget* parent) {
  auto* label = new QLabel(QString::fromStdString(text), parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setFont(font);
  // Without this the label, lying on top of the button, would be the target of the mouse instead
  // of the card.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

QWidget* nothingBox(QWidget* parent) {
  auto* box = new ToolCard([] { return withOpacity(themeColor(QStringLiteral("ok")), kNothingOpacity); }, {}, parent);
  box->setObjectName(QStringLiteral("nothingBox"));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(8);
  row->addWidget(new ToolSymbolLabel(QStringLiteral("checkmark.circle.fill"), 12, toolRole(QStringLiteral("ok")), box),
                 0, Qt::AlignVCenter);
  auto* text = new QLabel(box);
  text->setObjectName(QStringLiteral("rp_nothing"));
  text->setFont(pointFont(11));
  // The text is set inside the callback rather than once, so that it can be fetched again along
  // with the colour.
  keepStyled(*text, [text] {
    text->setText(talvenLocalized(QStringLiteral("rp_nothing")));
    setTextColour(text, themeColor(QStringLiteral("textPrimary")));
  });
  row->addWidget(text, 0, Qt::AlignVCenter);
  row->addStretch(1);
  return box;
}

}  // namespace

RefPlusFindingCard::RefPlusFindingCard(const TLVRefNote& note, QWidget* parent)
    : QAbstractButton(parent), segment_(note.segment) {
  setObjectName(QStringLiteral("findingCard"));
  setCursor(Qt::PointingHandCursor);
  // As tall as the wrapped texts need at the width given, never less.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(11, 11, 11, 11);
  row->setSpacing(10);
  const QString severity = QString::fromStdString(note.severity);
  auto* symbolColumn = new QWidget(this);
  symbolColumn->setFixedWidth(kSymbolColumn);
  // The attribute covers the children as well, so the symbol inside needs none of its own.
  symbolColumn->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* centred = new QHBoxLayout(symbolColumn);
  centred->setContentsMargins(0, 0, 0, 0);
  auto* symbol =
      new ToolSymbolLabel(severityIcon(severity), 13, [severity] { return severityColor(severity); }, symbolColumn);
  symbol->setObjectName(QStringLiteral("severity"));
  centred->addWidget(symbol, 0, Qt::AlignHCenter | Qt::AlignTop);
  row->addWidget(symbolColumn, 0, Qt::AlignTop);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  QLabel* headline = cardText(QStringLiteral("headline"), note.headline, pointFont(12, QFont::DemiBold), this);
  texts->addWidget(headline);
  QLabel* body = cardText(QStringLiteral("body"), note.body, pointFont(11), this);
  texts->addWidget(body);
  // Stays null for a note without a suggestion; no arrow or empty line is made then, and the style
  // callback checks for it.
  QLabel* suggestion = nullptr;
  if (!note.suggestion.empty()) {
    auto* line = new QHBoxLayout;
    line->setSpacing(5);
    auto* arrow = new QWidget(this);
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* lowered = new QVBoxLayout(arrow);
    lowered->setContentsMargins(0, 2, 0, 0);  // the arrow sits a little lower than the text's first line
    lowered->addWidget(new ToolSymbolLabel(QStringLiteral("arrow.turn.down.right"), 9, toolRole(QStringLiteral("glow")), arrow));
    line->addWidget(arrow, 0, Qt::AlignTop);
    suggestion = cardText(QStringLiteral("suggestion"), note.suggestion, pointFont(11), this);
    line->addWidget(suggestion, 1);
    texts->addLayout(line);
  }
  row->addLayout(texts, 1);

  keepStyled(*this, [this, headline, body, suggestion] {
    const QColor primary = themeColor(QStringLiteral("textPrimary"));
    setTextColour(headline, primary);
    setTextColour(body, withOpacity(primary, kBodyOpacity));
    if (suggestion) setTextColour(suggestion, themeColor(QStringLiteral("glow")));
    update();
  });
}

void RefPlusFindingCard::showMarked(int64_t marked) {
  // A negative segment means the note belongs to none. Without the first test, a card with -1
  // would light up whenever marked is -1 too, that is, when nothing is marked.
  const bool now = segment_ >= 0 && segment_ == marked;
  if (now == marked_) return;
  marked_ = now;
  update();
}

void RefPlusFindingCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath plate;
  // A pen 1 wide is centred on its path, so the inset of half a unit keeps the outline inside the
  // widget. On a card 100 wide the path runs from 0.5 to 99.5 and the line covers 0 to 1 and 99 to
  // 100.
  plate.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
  painter.fillPath(plate, themeColor(QStringLiteral("surface")));
  painter.setPen(QPen(marked_ ? withOpacity(themeColor(QStringLiteral("warn")), kMarkedOpacity)
                              : themeColor(QStringLiteral("line")),
                      1));
  painter.drawPath(plate);
}

// mark is called on each card click without a check, so it must hold a function.
RefPlusFindingsSection::RefPlusFindingsSection(std::function<void(int64_t segment)> mark, QWidget* parent)
    : QWidget(parent), mark_(std::move(mark)) {
  setObjectName(QStringLiteral("findingsSection"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(7);
  column_->addWidget(refPlusSectionTitle(QStringLiteral("rp_findings"), this), 0, Qt::AlignLeft);
  nothing_ = nothingBox(this);
  column_->addWidget(nothing_);
}

void RefPlusFindingsSection::showNotes(const std::vector<TLVRefNote>& notes, int64_t marked) {
  std::vector<QUuid> ids;
  ids.reserve(notes.size());
  for (const TLVRefNote& note : notes) ids.push_back(note.id);
  // Order counts as well as content. Notes with the same ids in the same order keep their cards,
  // texts included, so a changed note needs a new id to be shown.
  if (ids != shown_) {
    shown_ = std::move(ids);
    // Cards go later: the one whose click is being handled may be among them.
    for (RefPlusFindingCard* card : cards_) {
      // deleteLater leaves the card in place until the event loop runs; hiding it and taking it
      // out of the layout frees its space for the new cards at once.
      card->hide();
      column_->removeWidget(card);
      card->deleteLater();
    }
    // The old pointers must go before the loop at the end, which calls every card in the list.
    cards_.clear();
    for (const TLVRefNote& note : notes) {
      auto* card = new RefPlusFindingCard(note, this);
      // The segment is copied, since the note belongs to the caller's list and may be gone by the
      // time of the click.
      connect(card, &QAbstractButton::clicked, this, [this, segment = note.segment] { mark_(segment); });
      column_->addWidget(card);
      cards_.push_back(card);
    }
    nothing_->setVisible(notes.empty());
  }
  // Runs on every call, because new cards start unmarked and kept ones may have gained or lost the
  // mark.
  for (RefPlusFindingCard* card : cards_) card->showMarked(marked);
}
