#include "mainwindow/track_list_model.h"

#include "mainwindow/track_query.h"
#include "project/edit_project.h"

TrackListModel::TrackListModel(EditProject& edit, QObject* parent) : QAbstractListModel(parent), edit_(edit) {
  for (const EditTrack& t : edit_.tracks()) ids_.push_back(t.id);
  connect(&edit_, &EditProject::tracksChanged, this, &TrackListModel::tracksChanged);
}

int TrackListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(ids_.size());
}

QVariant TrackListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const EditTrack& t = track(index.row());
  if (role == Qt::DisplayRole) return QString::fromStdString(t.name);
  if (role == kTrackIdRole) return QString::fromStdString(t.id);
  return {};
}

const EditTrack& TrackListModel::track(int row) const { return edit_.tracks()[static_cast<size_t>(row)]; }

void TrackListModel::tracksChanged() {
  std::vector<std::string> ids;
  ids.reserve(edit_.tracks().size());
  for (const EditTrack& t : edit_.tracks()) ids.push_back(t.id);
  // A flag or name changed on the same rows: the rows stay, and so do the
  // switches in them (a switch's own press may be what changed the tracks).
  if (ids == ids_) {
    if (!ids_.empty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
    return;
  }
  beginResetModel();
  ids_ = std::move(ids);
  endResetModel();
}

TrackFilterModel::TrackFilterModel(std::unique_ptr<TrackListModel> source, QObject* parent)
    : QSortFilterProxyModel(parent), source_(*source.release()) {
  source_.setParent(this);
  setSourceModel(&source_);
  // Names and flags change without a reset; the filter must see them.
  setDynamicSortFilter(true);
}

void TrackFilterModel::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  invalidateFilter();
}

const EditTrack& TrackFilterModel::track(const QModelIndex& index) const {
  return source_.track(mapToSource(index).row());
}

bool TrackFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
  return trackMatchesQuery(source_.track(sourceRow), query_);
}
