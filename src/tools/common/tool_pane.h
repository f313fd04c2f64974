#pragma once
// The frame of a tool pane: its parts stacked 12 apart, padded 16, on the
// theme's "base", filling the Tools tab's pane area. A pane that takes files
// anywhere on itself says how (ToolDrops) and gives its intake: dropped files
// and folders are expanded off the main thread and reach the intake, or reach
// it as dropped. pickAudioItems is the pick buttons' panel (files and
// folders, several). Main thread only.
#include <QWidget>

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QVBoxLayout;

using ToolIntake = std::function<void(std::vector<std::string> files)>;

// How a drop reaches a pane's intake.
struct ToolDrops {
  // The audio files below each dropped item; none: the items' paths as dropped.
  // The list lives as long as the program.
  std::span<const std::string_view> extensions;
  // The files in one file-name order, else each item's in the order of the items.
  bool oneNameOrder = true;
  // A drop that gives no file reaches the intake too.
  bool evenEmpty = false;
};

class ToolPane : public QWidget {
  Q_OBJECT
 public:
  explicit ToolPane(QWidget* parent = nullptr);
  QVBoxLayout* parts() const { return parts_; }
  // Drops of files and folders anywhere on the pane go to intake as drops says.
  void acceptDrops(ToolDrops drops, ToolIntake intake);
  // The audio files of the extensions below the dropped items, in one file-name order.
  void acceptDrops(std::span<const std::string_view> extensions, ToolIntake intake);
  // The open panel for files and folders (pickAudioItems); what it finds goes to the intake of acceptDrops.
  void pickFiles();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QVBoxLayout* parts_;
  ToolDrops drops_;
  ToolIntake intake_;
};

// The open panel for files and folders; the chosen items, expanded, reach intake
// in the order chosen while receiver lives. Cancel changes nothing.
void pickAudioItems(std::span<const std::string_view> extensions, QObject& receiver, ToolIntake intake);
