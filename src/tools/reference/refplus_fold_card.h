#pragma once
// The fold card of the reference-plus pane: its title, five metric tiles
// (fold level, bass gain, fold peak, true peak, correlation: the label over
// the verdict's symbol and the value, in "textPrimary" when "ok", else in the
// verdict's colour) and three share bars (bed, height, LFE: label, value and
// a bar filled up to 100 %), each tile and bar an equal share of the width,
// on a "surface" plate outlined in "line". The tiles' and bars' limits are the
// shown profile's. Colours follow the theme. Main thread only.
#include "tools/common/tool_pane_parts.h"

#include <array>
#include <string>

struct RefPlusShare;
struct RefPlusTile;
struct TLVRefFold;
struct TLVRefProfile;

// One metric tile; its object name is its label key (or label) + "_tile".
class RefPlusFoldTile : public QWidget {
  Q_OBJECT
 public:
  explicit RefPlusFoldTile(QWidget* parent = nullptr);
  void showTile(const RefPlusTile& tile);
  QString value() const { return value_->text(); }
  const std::string& severity() const { return severity_; }
  QString symbol() const { return symbol_->property("symbol").toString(); }
  QColor valueColour() const;

 private:
  std::string labelKey_;
  bool verbatim_ = false;
  std::string severity_ = "ok";
  QLabel* label_;
  ToolSymbolLabel* symbol_;
  QLabel* value_;
};

// The bar of a share: a "base" track and its fill from the leading edge.
class RefPlusShareTrack : public QWidget {
  Q_OBJECT
 public:
  explicit RefPlusShareTrack(QWidget* parent = nullptr);
  void showFill(double fill, const QString& role);
  // The filled part in the track's coordinates.
  QRectF filled() const;
  const QString& role() const { return role_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double fill_ = 0;
  QString role_ = QStringLiteral("accent");
};

// One share bar; its object name is its label key (or label) + "_bar".
class RefPlusShareBar : public QWidget {
  Q_OBJECT
 public:
  explicit RefPlusShareBar(QWidget* parent = nullptr);
  void showShare(const RefPlusShare& share);
  QString value() const { return value_->text(); }
  RefPlusShareTrack& track() const { return *track_; }

 private:
  std::string labelKey_;
  bool verbatim_ = false;
  QLabel* label_;
  QLabel* value_;
  RefPlusShareTrack* track_;
};

class RefPlusFoldCard : public ToolCard {
  Q_OBJECT
 public:
  explicit RefPlusFoldCard(QWidget* parent = nullptr);
  void showFold(const TLVRefFold& fold, const TLVRefProfile& profile);

 private:
  std::array<RefPlusFoldTile*, 5> tiles_{};
  std::array<RefPlusShareBar*, 3> bars_{};
};
