#pragma once
// The reference comparison pane's state: the own master, up to eight
// references, the last analysis's tracks, which reference is compared, the
// codec preset and the loudness normalisation the files are measured with,
// and a running job's status and progress; and the values derived from them.
// Analyses and listening preparations run on the pool with copies of their
// inputs; each start and "clear" renew their token, so an older job's
// progress, tracks or slots never show under newer inputs and nothing comes
// back after "clear". Every change is published through `changed`.
// Main thread only.
#include "tools/reference/ref_compare.h"
#include "tools/reference/ref_track.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class TALVENABPlayer;
class ToolJobs;

// How an analysis measures its files (measureReferenceSet in the program).
using TLVRefMeasure = std::function<std::vector<TLVRefTrack>(
    const std::optional<std::string>& master, const std::vector<std::string>& references,
    const std::optional<TLVCodecPreset>& codec, const TLVRefProgress& progress, float target)>;

class ReferenceModel : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMostReferences = 8;

  explicit ReferenceModel(TALVENABPlayer& player, QObject* parent = nullptr, TLVRefMeasure measure = measureReferenceSet);

  const QUrl& mineURL() const { return mineURL_; }  // empty: none
  const std::vector<QUrl>& refURLs() const { return refURLs_; }
  const std::vector<TLVRefTrack>& tracks() const { return tracks_; }
  int against() const { return against_; }
  const std::string& codecID() const { return codecID_; }  // empty: the files as stored
  bool normalise() const { return normalise_; }
  const QString& busy() const { return busy_; }  // a running job's text; empty: none
  double prog() const { return prog_; }
  // The text of "tool_report_failed" after a report that could not be written; else empty.
  const QString& warning() const { return warning_; }
  TALVENABPlayer& player() const { return player_; }

  // Derived.
  const TLVRefTrack* mineTrack() const;
  std::vector<const TLVRefTrack*> referenceTracks() const;
  // The reference at `against`, else the first; none without references.
  const TLVRefTrack* againstTrack() const;
  std::optional<TLVRefDiff> currentDiff() const;
  float normaliseTarget() const;

  // The own master, then an analysis.
  void setMine(const QUrl& url);
  // Appends the new ones (at most eight, no duplicates), then an analysis when
  // `always` or when any URL was given.
  void addReferences(const QList<QUrl>& urls, bool always);
  void selectAgainst(int index);
  void removeReference(int index);
  void setCodecID(const std::string& id);
  void setNormalise(bool on);

  // Measures the master and the references (nothing without both).
  void runComparison();
  // Stops the player; no files, no results, not busy. Codec and switch stay.
  void clearComparison();
  // Builds the A/B slots of every file and loads them (nothing without both).
  void prepareListening();
  nlohmann::json report() const;
  // The report where the save panel says (nothing without tracks or on cancel).
  void saveReport();

 Q_SIGNALS:
  void changed();

 private:
  TALVENABPlayer& player_;
  TLVRefMeasure measure_;
  ToolJobs* analyses_;
  ToolJobs* preparations_;
  QUrl mineURL_;
  std::vector<QUrl> refURLs_;
  std::vector<TLVRefTrack> tracks_;
  int against_ = 0;
  std::string codecID_;
  bool normalise_ = false;
  QString busy_;
  double prog_ = 0;
  QString warning_;
};
