#pragma once
// The reference-plus pane's state: the own mix and the reference, the chosen
// reference profile, the last comparison's result, a running comparison's
// status and progress, and the own segment marked from the findings. Choosing
// a file, or another profile once both files are set, starts a comparison on
// the pool; each start and "clear" renew the run token, so a superseded
// comparison's progress and result are dropped (it only ends the status line
// when no newer one runs) and nothing arrives after "clear". The profile is
// looked up in the store at every use. Every change is published through
// `changed`. Main thread only.
#include "tools/reference/refplus_run.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

class TALVENRefProfileStore;
class ToolJobs;
struct TLVRefProfile;

// The comparison a run does: the own mix's path, the reference's, the progress.
using TLVRefPlusWork =
    std::function<TLVRefPlusResult(const std::string&, const std::string&, const TLVRefPlusProgress&)>;

class ReferencePlusModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QUrl mineURL READ mineURL NOTIFY changed)
  Q_PROPERTY(QUrl refURL READ refURL NOTIFY changed)
  Q_PROPERTY(QString busy READ busy NOTIFY changed)
  Q_PROPERTY(double prog READ prog NOTIFY changed)
  Q_PROPERTY(qint64 marked READ marked NOTIFY changed)

 public:
  // The store outlives the model.
  explicit ReferencePlusModel(TALVENRefProfileStore& store, QObject* parent = nullptr,
                              TLVRefPlusWork work = runReferencePlus);
  ~ReferencePlusModel() override;

  const QUrl& mineURL() const { return mineURL_; }  // empty: none
  const QUrl& refURL() const { return refURL_; }
  const std::string& profileID() const { return profileID_; }
  const TLVRefPlusResult& res() const { return res_; }
  const QString& busy() const { return busy_; }  // a running comparison's text; empty: idle
  double prog() const { return prog_; }          // 0 … 1
  int64_t marked() const { return marked_; }     // the marked own segment; -1: none
  // The text of "tool_report_failed" after a report that could not be written; else empty.
  const QString& warning() const { return warning_; }
  TALVENRefProfileStore& store() const { return store_; }
  // The store's profile of profileID, the built-in default when it has none.
  TLVRefProfile profile() const;

  // The slot's file, then a comparison.
  void chooseMine(const QUrl& url);
  void chooseRef(const QUrl& url);
  // Another profile reruns the comparison (when both files are set).
  void setProfileID(const std::string& id);

  // Compares the two files; nothing while either is missing. Unmarks at once.
  void startReferencePlus();
  // No files, the empty result, nothing marked; the status and the profile stay.
  void clearReferencePlus();
  // Marks a finding's own segment (-1 and below: none).
  void markFinding(int64_t segment);
  // The JSON report of the shown result.
  nlohmann::json report() const;
  // The report where the save panel says (nothing without own segments or on cancel).
  void saveReport();

 Q_SIGNALS:
  void changed();

 private:
  TALVENRefProfileStore& store_;
  TLVRefPlusWork work_;
  ToolJobs* jobs_;
  QUrl mineURL_;
  QUrl refURL_;
  std::string profileID_ = "default";
  TLVRefPlusResult res_;
  QString busy_;
  double prog_ = 0;
  int64_t marked_ = -1;
  QString warning_;
};
