#pragma once
// The export hub window's page: the header, the job bar of the running export,
// the line saying why the last export failed (while it did), and one card per
// target (exportHubCards) in an adaptive grid, on the theme's
// base colour in a vertical scroll view. A card press hands the card's command
// to the model, which ignores it while a job runs; the focused card wears the
// ring. While the model names a sheet, the settings sheet shows over the page;
// while it holds an object-limit question, the alert asks it. Main thread.
#include <QScrollArea>

#include <functional>
#include <memory>
#include <vector>

class ExportHubModel;
class HubCard;
class HubCardGrid;
class QLabel;
class TALVENJobBar;

// Shows the settings sheet of the model's sheetKind over the hub. The sheet
// edits the model's settings; when it goes it sets sheetKind back to "", and
// its export button then runs the kind's command with "_GO" appended.
using ExportSettingsSheetPresenter = std::function<void(ExportHubModel& model, QWidget& hub)>;

class ExportHubView : public QScrollArea {
  Q_OBJECT

 public:
  // The view owns the model; the presenter raises the settings sheets.
  ExportHubView(std::unique_ptr<ExportHubModel> model, ExportSettingsSheetPresenter presentSheet,
                QWidget* parent = nullptr);
  ~ExportHubView() override;

  ExportHubModel& model() const { return *model_; }
  const std::vector<HubCard*>& cards() const { return cards_; }
  HubCardGrid& grid() const { return *grid_; }
  TALVENJobBar& jobBar() const { return *jobBar_; }
  QLabel& failureLine() const { return *failure_; }

 private:
  void applyJob();
  void applyFailure();
  void applyFocus();
  // The one place the settings sheet of the model's sheetKind is shown.
  void showSettingsSheet();
  void askObjectLimit();

  std::unique_ptr<ExportHubModel> model_;
  ExportSettingsSheetPresenter presentSheet_;
  TALVENJobBar* jobBar_;
  QLabel* failure_;
  HubCardGrid* grid_;
  std::vector<HubCard*> cards_;
  bool asking_ = false;  // the object-limit alert is up
};
