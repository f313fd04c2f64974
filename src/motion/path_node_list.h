#pragma once
// The path editor's list of node cards. Only the nodes in view, and a view's
// height above and below, have cards: a path of thousands of nodes opens and
// scrolls as quickly as a short one. Cards are reused as the view scrolls; a
// card keeps its node while that node stays near the view, so a field being
// typed in is not taken away. A card's height follows from which of its rows
// and controls show, measured once per combination on a card that is never
// shown. Main thread only.
#include "motion/path_node_card.h"

#include <QScrollArea>

#include <map>
#include <vector>

class PathEditorModel;

class PathNodeList : public QScrollArea {
  Q_OBJECT
 public:
  explicit PathNodeList(PathEditorModel& model, QWidget* parent = nullptr);

  // Shows the model's path; hasTrack enables the cards' from-object buttons.
  void present(bool hasTrack);
  // Drops every card (their texts are taken when they are made), then shows
  // the path again.
  void remakeCards();

  // The card showing node `index`, or none while that node is out of view.
  PathNodeCard* cardOfNode(int index) const;
  // The cards made so far, showing a node or spare.
  int cardsMade() const { return int(cards_.size()); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  PathNodeCardState stateOf(int index) const;
  int heightOf(const PathNodeCardState& state);
  void placeCards();
  PathNodeCard* makeCard();

  PathEditorModel& model_;
  QWidget* content_;
  bool hasTrack_ = false;
  std::vector<int> tops_;              // each node's card top in the content; one more for the end
  std::vector<PathNodeCard*> cards_;   // every card made
  std::vector<int> cardNode_;          // the node each card shows, -1 when spare
  std::map<unsigned, int> heights_;    // card height by the rows and controls it shows
  PathNodeCard* measure_ = nullptr;    // the card heights are measured on
};
