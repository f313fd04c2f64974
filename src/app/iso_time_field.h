#pragma once
// A minutes:seconds:frames field at a frame rate. A typed time goes to
// onCommit in seconds, unchecked; the caller gives the stored time back
// through setSeconds. Return and Escape (which puts the current time's text
// back) both end the edit. Main thread only.
#include <QWidget>
#include <functional>

class ValueField;

class IsoTimeField : public QWidget {
  Q_OBJECT
 public:
  // width: of the text area, the insets come on top.
  IsoTimeField(double seconds, double fps, double width, std::function<void(double)> onCommit,
               QWidget* parent = nullptr);

  void setSeconds(double seconds);
  void setFps(double fps);
  ValueField* field() const { return field_; }

 private:
  void commit();

  double seconds_;
  double fps_;
  std::function<void(double)> onCommit_;
  ValueField* field_;
};
