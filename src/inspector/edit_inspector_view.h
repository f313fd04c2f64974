#pragma once
// The inspector of the selected track: the identity block, the collapsible
// sections the track's type and source call for (see section_table.h) and the
// remove-track row. Every control reads the view's copy of the track and
// writes the project's track with the same id; a write to a track that left
// the project changes nothing. The view takes a fresh copy whenever the
// project's tracks change: controls show the new values in place (a field
// being typed in keeps its focus), and the body is built anew only when the
// set of rows changes (type, object number, sections). Main thread only.
#include "inspector/track_write.h"
#include "mainwindow/side_pane_views.h"

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QVBoxLayout;

// The live output level of a track's voice (linear; 0 when nothing plays).
using TrackLevelSource = std::function<float(const std::string& trackId)>;

class EditInspectorView : public QWidget {
  Q_OBJECT
 public:
  EditInspectorView(const InspectorPanelInputs& inputs, TrackLevelSource levelOf, QWidget* parent = nullptr);

  const EditTrack& track() const { return track_; }
  EditProject& edit() const { return inputs_.edit; }
  const InspectorPanelInputs& inputs() const { return inputs_; }
  float level() const { return levelOf_ ? levelOf_(track_.id) : 0.0f; }

  // The two requests to the main window: rebuild its rows and scene, or send
  // this track's position to the engine and its ball.
  void sceneSync() const;
  void push() const;
  // A field without a setter of its own (see writeTrackField).
  void writeTrack(const std::function<void(EditTrack&)>& change, TrackFieldKind kind = TrackFieldKind::plain);
  // Runs with every fresh copy of the track for as long as the current body lives.
  void whenTrackChanges(std::function<void(const EditTrack&)> show);

  bool isSectionOpen(const QString& sectionId) const;
  void toggleSection(const QString& sectionId);

  QWidget* body() const { return body_; }

 private:
  void buildBody();
  void takeFreshCopy();
  std::vector<std::string> shape() const;

  InspectorPanelInputs inputs_;
  TrackLevelSource levelOf_;
  EditTrack track_;
  QVBoxLayout* layout_;
  QWidget* body_ = nullptr;
  std::vector<std::string> builtShape_;
  std::vector<std::function<void(const EditTrack&)>> shows_;
};
