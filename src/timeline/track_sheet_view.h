#pragma once
// The track sheet window's content: a toolbar with the search, its two filters,
// the target layout and the bulk placement commands over a table of the tracks
// the search keeps, with every cell editable in place. Every change goes to the
// project by track id. Main thread only.
//
// The table's model holds one row per kept track, but a row's cell widgets are
// built only once it comes near the viewport and are dropped again when it is
// scrolled far away: a project of a thousand tracks would otherwise build some
// 25,000 widgets on every change of the kept rows, and Qt's handling of the
// events so many new widgets post grows with the square of their number.
#include "core/package_types.h"
#include "timeline/track_sheet_rules.h"

#include <QWidget>
#include <functional>
#include <vector>

class EditProject;
class QAbstractItemModel;
class TALVENLivePaths;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QToolButton;

class TrackSheetView : public QWidget {
  Q_OBJECT

 public:
  using RigSpeakers = std::function<std::vector<TALVENRigSpeaker>()>;
  TrackSheetView(EditProject& edit, TALVENLivePaths& livePaths, RigSpeakers rig, QWidget* parent = nullptr);
  ~TrackSheetView() override;

  // Empties the search, putting back every track the filter changed.
  void clearSearchFilter();
  // Around a write of the project files: the filter's changes are not the user's.
  void takeFilterBack();
  void reapplyFilter();

 protected:
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyFilter();
  void refresh();
  void setNumber(int row, const EditTrack& track);
  // Builds the cells of the rows in view and drops those far outside it.
  void buildRowsInView();
  void buildRow(int row, const EditTrack& track);
  void dropRow(int row);
  // Whether one of the row's cells holds the focused widget.
  bool rowHolds(int row, const QWidget* focused) const;
  void askAndAssignFromRig();
  // The pattern picker's entries: the catalogue's groups in order, parted by
  // separators. Built on the first picker asking, shared by all.
  QAbstractItemModel* patternEntries(QComboBox* first);

  EditProject& edit_;
  TALVENLivePaths& livePaths_;
  RigSpeakers rig_;
  const QString positionFieldStyle_;
  TrackSheetFilter filter_;
  std::vector<std::string> rowIDs_;
  // One per model row, empty while the row's cells are not built: puts a newer
  // copy of the row's track into its cells without rebuilding them, so a field
  // being typed into keeps its focus.
  std::vector<std::function<void(const EditTrack&)>> rowUpdates_;

  QLineEdit* search_;
  QToolButton* clear_;
  QCheckBox* filterBalls_;
  QCheckBox* filterAudio_;
  QComboBox* layout_;
  QCheckBox* anchorWithPos_;
  QPushButton* autoAssign_;
  QPushButton* assignPos_;
  QStandardItemModel* model_;
  QStandardItemModel* patterns_ = nullptr;
  QTableView* table_;
};
