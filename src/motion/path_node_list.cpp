/*
 * Lays out a path's nodes as a scrolling column and lends cards to the nodes near the view.
 * present() turns measured card heights into the tops_ table and sizes the content; placeCards()
 * looks the scroll position up in that table to find a range of nodes and hands out cards.
 * Scrolling and content resizes rerun placeCards() alone. It takes positions from tops_ but node
 * data from the model, so present() must follow a change in the number of nodes before either
 * happens.
 */
#include "motion/path_node_list.h"

#include "motion/path_editor_model.h"

#include <QApplication>
#include <QEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

constexpr int kSide = 12, kEnds = 8, kNodeSpacing = 4;

// What decides a card's height: the leg row with or without its arc controls,
// the corner row with the controls its corner kind shows.
unsigned layoutKey(const PathNodeCardState& state) {
  const TALVENPathNode& node = state.node;
  // Bit 1 is the leg row, bit 2 its arc controls, and one of 4, 8 or 16 the corner row. A node
  // showing both rows with way "arc" and corner "round" gets 3 | 4 = 7.
  unsigned key = 0;
  if (PathNodeCard::showsLegRow(state.index, state.count, state.loop)) key |= node.way == "arc" ? 3u : 1u;
  if (PathNodeCard::showsCornerRow(state.index, node.hold))
    key |= node.corner == "round" ? 4u : node.corner == "sharp" ? 8u : 16u;
  return key;
}

}  // namespace

PathNodeList::PathNodeList(PathEditorModel& model, QWidget* parent) : QScrollArea(parent), model_(model) {
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  content_ = new QWidget;
  setWidget(content_);
  // The list lies on the window's own ground (setWidget turns filling on).
  content_->setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  content_->installEventFilter(this);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &PathNodeList::placeCards);
}

PathNodeCardState PathNodeList::stateOf(int index) const {
  const TALVENPath& path = model_.path();
  const TALVENPathNode& node = path.nodes[size_t(index)];
  return {node, index, int(path.nodes.size()), path.loop, model_.selected() == node.id, hasTrack_};
}

int PathNodeList::heightOf(const PathNodeCardState& state) {
  const unsigned key = layoutKey(state);
  const auto known = heights_.find(key);
  if (known != heights_.end()) return known->second;
  if (!measure_) {
    measure_ = new PathNodeCard(model_, this);
    measure_->hide();
    // Styled as makeCard() styles the visible cards, since another style could measure to another
    // height.
    if (style() != QApplication::style()) {
      measure_->setStyle(style());
      for (QWidget* part : measure_->findChildren<QWidget*>()) part->setStyle(style());
    }
  }
  measure_->present(state);
  return heights_[key] = measure_->sizeHint().height();
}

void PathNodeList::present(bool hasTrack) {
  hasTrack_ = hasTrack;
  const int count = int(model_.path().nodes.size());
  // Card heights of 40 and 60 give tops 8 and 52 and the end entry 116; the content is then at
  // least 116 - 4 + 8 = 120 high. An empty path leaves the single entry 8.
  tops_.resize(size_t(count) + 1);
  int top = kEnds;
  for (int i = 0; i < count; ++i) {
    tops_[size_t(i)] = top;
    top += heightOf(stateOf(i)) + kNodeSpacing;
  }
  tops_[size_t(count)] = top;
  content_->setMinimumHeight(top - (count ? kNodeSpacing : 0) + kEnds);
  // An edit that keeps the total height causes no resize event, so the cards are refreshed here
  // directly.
  placeCards();
}

void PathNodeList::remakeCards() {
  // A card may be the one whose click led here: it goes once that click is over.
  for (PathNodeCard* card : cards_) {
    // Deletion waits for the event loop, so the card is hidden now.
    card->hide();
    card->deleteLater();
  }
  cards_.clear();
  cardNode_.clear();
  heights_.clear();
  if (measure_) measure_->deleteLater();
  measure_ = nullptr;
}

PathNodeCard* PathNodeList::cardOfNode(int index) const {
  for (size_t c = 0; c < cards_.size(); ++c)
    if (cardNode_[c] == index) return cards_[c];
  return nullptr;
}

PathNodeCard* PathNodeList::makeCard() {
  auto* card = new PathNodeCard(model_, content_);
  // A window style (the dark appearance) is set widget by widget, so a card
  // made later takes the list's.
  if (style() != QApplication::style()) {
    card->setStyle(style());
    for (QWidget* part : card->findChildren<QWidget*>()) part->setStyle(style());
  }
  cards_.push_back(card);
  cardNode_.push_back(-1);
  return card;
}

void PathNodeList::placeCards() {
  if (tops_.empty()) return;  // nothing presented yet
  const int count = int(tops_.size()) - 1;
  const int view = viewport()->height(), scrolled = verticalScrollBar()->value();
  // The nodes whose cards reach into the view widened by a view each way.
  const auto firstBelow = [this](int y) { return int(std::upper_bound(tops_.begin(), tops_.end(), y) - tops_.begin()); };
  // One entry back from the first top beyond the upper edge is the node lying across that edge.
  const int first = std::max(0, firstBelow(scrolled - view) - 1);
  const int end = std::min(count, firstBelow(scrolled + 2 * view));
  const auto wanted = [&](int node) { return node >= first && node < end; };

  std::vector<bool> covered(size_t(std::max(0, end - first)), false);
  for (size_t c = 0; c < cards_.size(); ++c) {
    // A spare's -1 is never wanted because first is at least 0. As end is at most count, a card on
    // a node the path no longer has is released here too.
    if (wanted(cardNode_[c]))
      covered[size_t(cardNode_[c] - first)] = true;
    else
      cardNode_[c] = -1;
  }
  size_t spare = 0;
  for (int node = first; node < end; ++node) {
    if (covered[size_t(node - first)]) continue;
    while (spare < cards_.size() && cardNode_[spare] != -1) ++spare;
    // makeCard() appends a card marked -1, which lands exactly at index spare, so the assignment
    // below stays in range.
    if (spare == cards_.size()) makeCard();
    cardNode_[spare] = node;
  }
  const int width = content_->width() - 2 * kSide;
  for (size_t c = 0; c < cards_.size(); ++c) {
    PathNodeCard* card = cards_[c];
    const int node = cardNode_[c];
    if (node < 0) {
      card->hide();
      continue;
    }
    card->present(stateOf(node));
    const int top = tops_[size_t(node)];
    // The next top less the spacing gives back the measured height; for the last node this reads
    // the end entry.
    card->setGeometry(kSide, top, width, tops_[size_t(node) + 1] - top - kNodeSpacing);
    card->show();
  }
}

bool PathNodeList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == content_ && event->type() == QEvent::Resize) placeCards();
  return QScrollArea::eventFilter(watched, event);
}
