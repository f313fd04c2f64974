#pragma once
// The settings sheet of one export format over the export hub: the format's
// title and subtitle, the section of its settings, the peak-safe switch with
// its warning, and Cancel (Escape) and Export (Return). It changes nothing but
// the settings and the hub's sheet kind: cancel and every other dismissal
// clear the kind, export hands the kind with "_GO" to the hub's command entry.
// Settings are kept as they are chosen, so a cancelled sheet keeps them too.
// The sheet goes as soon as the kind clears, whoever clears it. Main thread only.
#include <QDialog>

#include <functional>
#include <vector>

class ExportHubModel;
class QPushButton;

class ExportSettingsSheet : public QDialog {
  Q_OBJECT

 public:
  // The sheet of the model's sheet kind, window-modal over the hub.
  ExportSettingsSheet(ExportHubModel& model, QWidget* hub);

  const QString& kind() const { return kind_; }
  QPushButton& cancelButton() const { return *cancel_; }
  QPushButton& exportButton() const { return *export_; }

  // Escape and the window's own close: the hub's closeSheet.
  void reject() override;

 private:
  void confirm();
  void refresh();
  // Hidden at once (not closed, which would cancel once more) and deleted
  // once the event that cleared the kind has been handled.
  void lower();

  ExportHubModel& model_;
  QString kind_;
  std::vector<std::function<void()>> refreshers_;
  QPushButton* cancel_;
  QPushButton* export_;
};

// The hub's presenter: raises the sheet of the model's sheet kind over the
// hub's window, unless a sheet is up already or no kind is named.
void presentExportSettingsSheet(ExportHubModel& model, QWidget& hub);
