#pragma once
// The codec check pane's state: the source, the chosen presets, the analysed
// length, the results of the last run with the selected row, the running
// job's text and progress, and the blind test. An accepted source runs the
// chosen presets at once; a finished run selects its first good row, and each
// selected row's listening versions are built afresh and loaded into the A/B
// player. Every run and every preparation renews the run token (as do a new
// source and Clear), so an older run or preparation never shows its results
// or loads its slots. Every change is published through `changed`. Main
// thread only.
#include "tools/checks/codec_check.h"
#include "tools/checks/codec_listening.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class TALVENABPlayer;
class ToolJobs;

// What the pane's jobs do, and where the blind test's coin comes from.
struct CodecCheckWork {
  std::function<std::vector<TLVCodecResult>(const std::string& path, const std::vector<TLVCodecPreset>& presets,
                                            const ToolProgress& progress, double maxSeconds)>
      run = runCodecCheck;
  std::function<std::optional<TLVCodecListening>(const std::string& path, const TLVCodecPreset& preset,
                                                 const TLVCodecResult& result, double maxSeconds)>
      // A lambda, as the reference tool has a function of the same name.
      prepare = [](const std::string& path, const TLVCodecPreset& preset, const TLVCodecResult& result,
                   double maxSeconds) { return buildListeningSlots(path, preset, result, maxSeconds); };
  // One random truth value; the system generator unless given.
  std::function<bool()> coin;
};

// The extensions a source may have (compared in lower case).
inline constexpr std::array<std::string_view, 7> codecSourceExtensions{"wav",  "wave", "aif", "aiff",
                                                                       "aifc", "caf",  "flac"};

class CodecCheckModel : public QObject {
  Q_OBJECT

 public:
  // The player outlives the model.
  explicit CodecCheckModel(TALVENABPlayer& player, QObject* parent = nullptr, CodecCheckWork work = {});

  const QUrl& url() const { return url_; }  // empty: no source
  const std::vector<TLVCodecResult>& results() const { return results_; }
  const std::set<std::string>& chosen() const { return chosen_; }
  const std::string& selected() const { return selected_; }  // preset id; empty: none
  double maxSeconds() const { return maxSeconds_; }          // 0: the whole file
  const QString& busy() const { return busy_; }              // empty: no job runs
  double prog() const { return prog_; }
  bool blind() const { return blind_; }
  const std::array<int, 2>& blindMap() const { return blindMap_; }  // player slot behind A and B
  int blindHits() const { return blindHits_; }
  int blindTries() const { return blindTries_; }
  const QString& blindMsg() const { return blindMsg_; }
  TALVENABPlayer& player() const { return player_; }
  // Whether a run can start now.
  bool canRun() const;

  // A file with one of the source extensions becomes the source and is run;
  // anything else is refused with a log line and changes nothing.
  void acceptSource(const QUrl& url);
  void togglePreset(const std::string& id);
  // Takes effect at the next run or preparation.
  void setMaxSeconds(double seconds);
  // Runs the chosen presets (in table order) on the source; nothing without either.
  void runCheck();
  // Selects a result row and prepares its listening.
  void setSelected(const std::string& id);
  void prepareListening(const std::string& id);
  // Stops the player; no source, results, selection or job; the blind score reset.
  void clearAll();

  // The slot behind button i: in blind mode buttons 0 and 1 play the slots behind A and B.
  int slotOfButton(int button) const;
  void selectSlot(int button);
  void setBlind(bool on);
  // A new blind map from the coin, letter A selected; needs two slots.
  void newBlindRound(bool clearMessage);
  void resetBlind();
  // 0 for A, 1 for B; right when that letter plays the source.
  void answerBlind(int index);

 Q_SIGNALS:
  void changed();

 private:
  void finishRun(std::vector<TLVCodecResult> results);
  const TLVCodecResult* resultOf(const std::string& id) const;

  TALVENABPlayer& player_;
  CodecCheckWork work_;
  ToolJobs* jobs_;
  QUrl url_;
  std::vector<TLVCodecResult> results_;
  std::set<std::string> chosen_{"apple", "spotify_vh", "ytm_normal", "worst"};
  std::string selected_;
  double maxSeconds_ = 60;
  QString busy_;
  double prog_ = 0;
  bool blind_ = false;
  std::array<int, 2> blindMap_{0, 1};
  int blindHits_ = 0;
  int blindTries_ = 0;
  QString blindMsg_;
};
