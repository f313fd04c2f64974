#pragma once
// The club check pane's state: the file, the result of the last run, the
// analysed length, the crossover of the mono-below version, the running job's
// text and progress. An accepted file runs at once; a finished run without an
// error takes the recommended crossover (when there is one) and prepares the
// five listening versions, as does every change of the crossover. A new file
// and Clear renew the run token, so a run or preparation started before never
// shows its result or loads its slots: the report never names one file with
// another's data. Every change is published through `changed`. Main thread.
#include "tools/checks/club_check.h"
#include "tools/checks/club_listening.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <string>

class TALVENABPlayer;
class ToolJobs;

// What the pane's jobs do.
struct ClubCheckWork {
  std::function<TLVClubResult(const std::string& path, double maxSeconds, const ToolProgress& progress)> run =
      runClubCheck;
  // A lambda, as other tools have a function of the same name.
  std::function<std::optional<TLVClubListening>(const std::string& path, double maxSeconds, double crossoverHz)>
      prepare = [](const std::string& path, double maxSeconds, double crossoverHz) {
        return buildListeningSlots(path, maxSeconds, crossoverHz);
      };
};

class ClubCheckModel : public QObject {
  Q_OBJECT

 public:
  // The player outlives the model.
  explicit ClubCheckModel(TALVENABPlayer& player, QObject* parent = nullptr, ClubCheckWork work = {});

  const QUrl& url() const { return url_; }  // empty: no file
  const TLVClubResult& res() const { return res_; }
  double maxSeconds() const { return maxSeconds_; }  // 0: the whole file
  double monoHz() const { return monoHz_; }
  const QString& busy() const { return busy_; }  // empty: no job runs
  double prog() const { return prog_; }
  // "tool_report_failed" as text after a report that could not be written; else empty.
  const QString& warning() const { return warning_; }
  TALVENABPlayer& player() const { return player_; }
  // A result is shown once it has bands.
  bool resultShown() const { return !res_.bands.empty(); }
  bool canRun() const { return !url_.isEmpty() && busy_.isEmpty(); }

  // A file with one of the source extensions becomes the file and is run;
  // anything else is ignored without a word.
  void acceptSource(const QUrl& url);
  // Takes effect at the next run or preparation.
  void setMaxSeconds(double seconds);
  // A new crossover prepares the listening versions again.
  void setMonoHz(double hz);
  void runCheck();
  // The five versions of the file on the player; nothing without a file, with
  // an error result, or while a run is under way (its end prepares them).
  void prepareListening();
  // The save panel, then the report of the shown result.
  void saveReport();
  // Stops the player (which keeps its slots); no file, the empty result, no job.
  void clearAll();

 Q_SIGNALS:
  void changed();

 private:
  void finishRun(TLVClubResult result);

  TALVENABPlayer& player_;
  ClubCheckWork work_;
  ToolJobs* runs_;
  ToolJobs* preparations_;
  QUrl url_;
  TLVClubResult res_;
  double maxSeconds_ = 60;
  double monoHz_ = 100;
  QString busy_;
  double prog_ = 0;
  bool running_ = false;
  QString warning_;
};
