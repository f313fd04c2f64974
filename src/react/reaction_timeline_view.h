#pragma once
// One step sequence of a trigger on a time axis: a header with the
// sequence's length (and, while the object is rehearsed, the time since its
// sequence started), one column per group as wide as its duration with its
// steps as coloured chips labelled by command, the rehearsal's playhead, and
// a legend. It edits nothing and keeps no state of its own: its caller sets
// the sequence, the tempo and the elapsed time, and it redraws from them. The
// arithmetic is in reaction_timeline_rules.h. Main thread only.
#include "project/reaction_records.h"
#include "react/reaction_timeline_rules.h"

#include <QString>
#include <QWidget>

#include <optional>

class TALVENReactTimelineView : public QWidget {
  Q_OBJECT
 public:
  explicit TALVENReactTimelineView(QWidget* parent = nullptr);

  void setSequence(ActionSequence seq);
  // Tempo (bpm) of steps that give beats without a tempo of their own.
  void setBPM(double bpm);
  // Seconds since the sequence started; negative while none runs.
  void setElapsedSec(double elapsedSec);
  void setMetrics(const reactTimeline::Metrics& metrics);
  const ActionSequence& seq() const { return seq_; }
  double bpm() const { return bpm_; }
  double elapsedSec() const { return elapsedSec_; }

  // What the view shows: the header's length and elapsed texts, a chip's
  // text, and the time area's place and geometry in the widget.
  QString totalText() const;
  std::optional<QString> elapsedText() const;
  static QString chipText(const ActionStep& step);
  QRectF timeArea() const;
  reactTimeline::Geometry geometry() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  ActionSequence seq_;
  double bpm_ = 120;
  double elapsedSec_ = -1;
  reactTimeline::Metrics metrics_;
};
