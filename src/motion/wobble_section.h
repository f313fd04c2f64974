#pragma once
// The inspector's wobble section: the editor of the track's LFO route (on or
// off, its destination x, y or z and its amount), stored through the
// project's route setter; the reset stores no routes. Main thread only.
#include "inspector/section_table.h"
#include "motion/wobble_routes.h"

#include <QWidget>
#include <functional>

class EditableSliderRow;
class QAbstractButton;
class QLabel;

// A plain value view over a route list: every action hands the whole new
// list to onChange, and the host gives the stored list back with showRoutes.
class LFOWobbleView : public QWidget {
  Q_OBJECT
 public:
  LFOWobbleView(ModRoutes routes, std::function<void(ModRoutes)> onChange, QWidget* parent = nullptr);

  void showRoutes(ModRoutes routes);

  QAbstractButton* switchButton() const { return switch_; }
  QAbstractButton* destinationChip(const std::string& destination) const;
  EditableSliderRow* amountRow() const { return amount_; }

 private:
  void applyLook();

  ModRoutes routes_;
  std::function<void(ModRoutes)> onChange_;
  QLabel* title_;
  QAbstractButton* switch_;
  QWidget* chips_;
  std::vector<QAbstractButton*> chipButtons_;
  EditableSliderRow* amount_;
};

InspectorSectionEntry wobbleSectionEntry();
