#pragma once
// The track list's data: one row per track of the editing project in project
// order, and a filter on it that lets through the tracks matching the search
// text. The list keeps no copy of the tracks: rows read the project's list.
// Main thread only.
#include <QAbstractListModel>
#include <QSortFilterProxyModel>
#include <memory>
#include <string>

class EditProject;
struct EditTrack;

class TrackListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  static constexpr int kTrackIdRole = Qt::UserRole + 1;

  explicit TrackListModel(EditProject& edit, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  // The name for display, the track id for kTrackIdRole.
  QVariant data(const QModelIndex& index, int role) const override;
  const EditTrack& track(int row) const;

 private:
  void tracksChanged();

  EditProject& edit_;
  std::vector<std::string> ids_;  // of the rows announced last
};

class TrackFilterModel : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  // Takes over the source (as its child).
  explicit TrackFilterModel(std::unique_ptr<TrackListModel> source, QObject* parent = nullptr);

  void setQuery(const QString& query);
  // The track shown in a row of this model.
  const EditTrack& track(const QModelIndex& index) const;

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  TrackListModel& source_;
  QString query_;
};
