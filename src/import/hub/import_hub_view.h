#pragma once
// The import hub window's page: the header, the job bar of the bitstream
// import and one card per way in (importHubCards) in an adaptive grid, on the
// theme's base colour in a vertical scroll view. Pressing a card runs the
// model's action; the focused card wears the ring. Main thread.
#include <QScrollArea>

#include <memory>
#include <vector>

class EditProject;
class HubCard;
class HubCardGrid;
class ImportHubModel;
class TALVENJobBar;

class ImportHubView : public QScrollArea {
  Q_OBJECT

 public:
  // The view owns the model.
  explicit ImportHubView(std::unique_ptr<ImportHubModel> model, QWidget* parent = nullptr);
  ~ImportHubView() override;

  ImportHubModel& model() const { return *model_; }
  const std::vector<HubCard*>& cards() const { return cards_; }
  HubCardGrid& grid() const { return *grid_; }
  TALVENJobBar& jobBar() const { return *jobBar_; }

 private:
  void applyModel();

  std::unique_ptr<ImportHubModel> model_;
  TALVENJobBar* jobBar_;
  HubCardGrid* grid_;
  std::vector<HubCard*> cards_;
};
