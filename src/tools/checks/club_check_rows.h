#pragma once
// The club check pane's drawn pieces: a metric card (its title, its severity
// mark and value in the severity's colour), a band's correlation bar, a band
// row (name, range, bar, mark and correlation, energy share) and a finding
// row (mark, severity label, text). Pieces are built for the theme and
// language of the moment; the pane builds them anew when either changes.
// Main thread only.
#include "tools/checks/club_check_rules.h"
#include "tools/common/tool_pane_parts.h"

#include <QWidget>

class QLabel;

// One of the five cards, showing a result's value.
class ClubMetricCard : public ToolCard {
  Q_OBJECT
  Q_PROPERTY(QString severity READ severity)
 public:
  explicit ClubMetricCard(ClubCard card, QWidget* parent = nullptr);
  void showResult(const TLVClubResult& result);
  QString severity() const { return severity_; }
  QString value() const;

 private:
  // The severity's colour, or the primary text colour while it is "ok".
  QColor markColour() const;
  void colour();

  ClubCard card_;
  QString severity_ = QStringLiteral("ok");
  ToolSymbolLabel* mark_;
  QLabel* value_;
};

// A band's correlation as a bar from the centre (the zero mark) on a plate
// 14 high: to the right for positive values, to the left for negative ones.
class ClubCorrelationBar : public QWidget {
  Q_OBJECT
 public:
  ClubCorrelationBar(float corr, const QString& severity, QWidget* parent = nullptr);
  // The bar's rectangle as drawn now.
  QRectF barRect() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  float corr_;
  QString severity_;
};

// A band's row ("bandRow"); its children are named "bandName", "bandRange", "bar",
// "bandMark", "bandCorr" and "bandShare", and the row carries its severity as
// the property "severity".
QWidget* clubBandRow(const TLVClubBand& band, QWidget* parent = nullptr);

// A finding's row: "findingMark", "findingSeverity" and "findingText".
QWidget* clubFindingRow(const TLVDocFinding& finding, QWidget* parent = nullptr);
