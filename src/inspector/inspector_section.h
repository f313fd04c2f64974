#pragma once
// One collapsible section of the inspector: the header (indicator, title
// with its chevron, reset), the content while open, and a divider that stays
// whether the section is open or not. Pressing the title collapses or opens
// the section in the stored list. Main thread only.
#include "inspector/section_table.h"

#include <QWidget>

class EditInspectorView;
class QAbstractButton;
class QLabel;

class InspectorSection : public QWidget {
  Q_OBJECT
 public:
  InspectorSection(EditInspectorView& view, const InspectorSectionEntry& entry, QWidget* parent = nullptr);

  QAbstractButton* titleButton() const { return title_; }
  // The on/off dot, or null for a section with the always-on mark.
  QAbstractButton* dotButton() const { return dot_; }
  QLabel* alwaysOnMark() const { return mark_; }
  QAbstractButton* resetButton() const { return reset_; }
  QWidget* content() const { return content_; }
  QWidget* divider() const { return divider_; }
  bool dotLit() const { return dotLit_; }

 private:
  void showOpenState();
  void showDot(const EditTrack& track);

  EditInspectorView& view_;
  const InspectorSectionEntry& entry_;
  QAbstractButton* dot_ = nullptr;
  QLabel* mark_ = nullptr;
  QAbstractButton* title_;
  QLabel* chevron_;
  QLabel* titleText_;
  QAbstractButton* reset_ = nullptr;
  QWidget* content_ = nullptr;
  QWidget* divider_;
  bool dotLit_ = false;
};
