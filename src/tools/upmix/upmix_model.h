#pragma once
// The upmix pane's state: the source file, the chosen layout, model and bit
// depth, the last run's result and output, whether a run has finished for the
// source, and the running job's text and progress. Runs, listening
// preparation and writes go to the background through one run token: taking
// a new source, clearing, or starting another job leaves every earlier job
// without a say, so an old run never lands last or under a new file's name.
// Every change is published through `changed`. Main thread only.
#include "lift/upmix_model.h"
#include "lift/upmix_render.h"
#include "lift/upmix_report.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TALVENABPlayer;
class ToolJobs;

// The render and the writer the pane calls (the studio's are the lift's own).
struct UpmixServices {
  std::function<TLVUpmixRun(const std::string& path, const std::string& layout, const TLVUpmixModel& model,
                            const TLVUpmixProgress& progress)>
      render = upmixStereo;
  std::function<std::string(const std::vector<float>& samples, int channels, const std::string& path, int bits,
                            double sampleRate)>
      write;
};

// The layouts the pane offers: the candidate keys with at least six speakers.
std::vector<std::string> upmixLayoutKeys();
// The name proposed for the written file: the source's base name, "_", the
// layout without its dots, ".wav" ("song.wav", "7.1.4" → "song_714.wav").
QString upmixFileName(const QUrl& source, const std::string& layout);

class UpmixModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QUrl url READ url NOTIFY changed)
  Q_PROPERTY(QString busy READ busy NOTIFY changed)
  Q_PROPERTY(double prog READ prog NOTIFY changed)
  Q_PROPERTY(bool done READ done NOTIFY changed)
  Q_PROPERTY(int bits READ bits WRITE setBits NOTIFY changed)

 public:
  UpmixModel(TALVENABPlayer& player, UpmixServices services = {}, QObject* parent = nullptr);
  ~UpmixModel() override;

  const QUrl& url() const { return url_; }  // empty: no source
  const std::string& layout() const { return layout_; }
  const std::string& modelID() const { return modelID_; }
  const TLVUpmixResult& res() const { return res_; }
  const std::vector<float>& out() const { return *out_; }  // the last run's output, interleaved
  int bits() const { return bits_; }                      // 16, 24 or 32 (float)
  const QString& busy() const { return busy_; }           // a running job's text; empty: none runs
  double prog() const { return prog_; }                   // 0 … 1
  bool done() const { return done_; }
  TALVENABPlayer& player() const { return player_; }

  // A new source: the result starts anew, the output goes, no run counts as
  // done, and the jobs running for the old one are dropped.
  void setSource(const QUrl& url);
  // The layout and the model render again at once while a source is loaded.
  void setLayout(const std::string& layout);
  void setModelID(const std::string& id);
  void setBits(int bits);

  // Renders the source with the layout and model chosen now.
  void run();
  // Back to no source; layout, model, bit depth and progress stay.
  void clear();
  // Loads the source and the output folded to stereo into the A/B player.
  void prepareListening();
  // Writes the output to path; the written file is revealed, a failure shows as the result's error.
  void write(const QString& path);
  // The report of the last run for the source's file name.
  nlohmann::json report() const;

 Q_SIGNALS:
  void changed();

 private:
  void rerunIfLoaded();
  void dropJobs();
  // Ends the shared job a render began, once: a render cut short by a new
  // one, a new source or "clear" hands back no result that would end it.
  void endRenderJob();

  TALVENABPlayer& player_;
  UpmixServices services_;
  ToolJobs* jobs_;
  QUrl url_;
  std::string layout_ = "7.1.4";
  std::string modelID_ = "natural";
  TLVUpmixResult res_ = TLVUpmixResult::empty("7.1.4");
  // Shared with the jobs that read it (listening, writing), never copied.
  std::shared_ptr<const std::vector<float>> out_;
  int bits_ = 24;
  QString busy_;
  double prog_ = 0;
  bool done_ = false;
  bool renderJobOpen_ = false;
};
