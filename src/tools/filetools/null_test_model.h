#pragma once
// The null test pane's state: the files A and B, the matching switches, the
// difference slot's lift, the last result, and a running test's status.
// Setting a file and changing a switch start a test at once; a finished test
// loads A, matched B and the residual into the A/B player (stopped). Every
// start renews the run token, so only the newest test publishes its result,
// and "clear" leaves the tests running then without a say. Every change is
// published through `changed`. Main thread only.
#include "tools/filetools/null_test.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

class TALVENABPlayer;
class ToolJobs;

// The test a run does: A's and B's paths, matchGain, matchPol.
using NullTestWork = std::function<TLVNullRun(const std::string&, const std::string&, bool, bool)>;

class NullTestModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QUrl urlA READ urlA NOTIFY changed)
  Q_PROPERTY(QUrl urlB READ urlB NOTIFY changed)
  Q_PROPERTY(bool matchGain READ matchGain WRITE setMatchGain NOTIFY changed)
  Q_PROPERTY(bool matchPol READ matchPol WRITE setMatchPol NOTIFY changed)
  Q_PROPERTY(double lift READ lift WRITE setLift NOTIFY changed)
  Q_PROPERTY(QString busy READ busy NOTIFY changed)
  Q_PROPERTY(bool done READ done NOTIFY changed)

 public:
  // The player outlives the model.
  explicit NullTestModel(TALVENABPlayer& player, QObject* parent = nullptr, NullTestWork work = runNullTest);

  const QUrl& urlA() const { return urlA_; }  // empty: none
  const QUrl& urlB() const { return urlB_; }
  const TLVNullResult& res() const { return res_; }
  bool matchGain() const { return matchGain_; }
  bool matchPol() const { return matchPol_; }
  double lift() const { return lift_; }  // the difference slot's level, dB
  const QString& busy() const { return busy_; }  // a running test's text; empty: none runs
  bool done() const { return done_; }            // a test ended since the last start or clear
  TALVENABPlayer& player() const { return player_; }

  // Replaces the file, then starts a test.
  void setURLA(const QUrl& url);
  void setURLB(const QUrl& url);
  // A change starts a test.
  void setMatchGain(bool on);
  void setMatchPol(bool on);
  // Shown at once; the difference slot takes it at the next test.
  void setLift(double db);

  // Tests the two files with the switches and lift as they are now; nothing while a file is missing.
  void startRun();
  // Stops the player; no files, no result, not busy. The player keeps its slots.
  void clear();
  // The report of the last result with the files' names.
  nlohmann::json report() const;

 Q_SIGNALS:
  void changed();

 private:
  TALVENABPlayer& player_;
  NullTestWork work_;
  ToolJobs* jobs_;
  QUrl urlA_;
  QUrl urlB_;
  TLVNullResult res_;
  bool matchGain_ = true;
  bool matchPol_ = true;
  double lift_ = 40;
  QString busy_;
  bool done_ = false;
};
