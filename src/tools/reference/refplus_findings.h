#pragma once
// The findings section of the reference-plus pane: its title, then one card
// per finding in the run's order or, without findings, the "rp_nothing" box.
// A card is a button whose face is the finding: the verdict's symbol, the
// headline, the text and, when there is one, the suggestion after an arrow,
// on a "surface" plate outlined in "line", or in "warn" at 0.5 while its
// segment is the marked one. Each card is as tall as its wrapped texts need.
// Colours follow the theme. Main thread only.
#include <QAbstractButton>
#include <QUuid>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

#include "tools/reference/refplus_segments.h"

class QVBoxLayout;

class RefPlusFindingCard : public QAbstractButton {
  Q_OBJECT
 public:
  RefPlusFindingCard(const TLVRefNote& note, QWidget* parent = nullptr);
  int64_t segment() const { return segment_; }
  void showMarked(int64_t marked);
  bool marked() const { return marked_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int64_t segment_;
  bool marked_ = false;
};

class RefPlusFindingsSection : public QWidget {
  Q_OBJECT
 public:
  // mark: what choosing a card does with its segment.
  explicit RefPlusFindingsSection(std::function<void(int64_t segment)> mark, QWidget* parent = nullptr);
  void showNotes(const std::vector<TLVRefNote>& notes, int64_t marked);
  std::vector<RefPlusFindingCard*> cards() const { return cards_; }

 private:
  std::function<void(int64_t)> mark_;
  QVBoxLayout* column_;
  QWidget* nothing_;
  std::vector<QUuid> shown_;
  std::vector<RefPlusFindingCard*> cards_;
};
