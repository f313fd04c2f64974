#pragma once
// What the stem import tests share: stem files written in a scratch folder,
// the analyzer's measurement replaced by one that gives each file the features
// of a table (by file name; else the real measurement) and can be held, and a
// stem import model or view over a detached project with scripted dialogs that
// records the windows it opens and the files it plays. Header only; main thread.
#include "app/lang.h"
#include "core/scripted_dialogs.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "stems/dictionary_store.h"
#include "stems/stem_feature_analysis.h"
#include "stems/stem_import_model.h"
#include "stems/stem_info.h"
#include "stems/stem_player.h"
#include "stems/stems_services.h"
#include "support/float_wav.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"

#include <QFileInfo>

#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

namespace stemfixture {

// A fresh folder under the scratch root.
inline std::string folder(const std::string& name) {
  const std::string path = testenv::scratchFolder("stem_import/" + name);
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
  return path;
}

// A stem of tones: the right channel runs at another pitch, so a stereo stem
// has some width.
inline std::string writeStem(const std::string& path, double rate = 48000, int channels = 2, double seconds = 0.5) {
  const auto frames = static_cast<size_t>(std::lround(rate * seconds));
  std::vector<std::vector<float>> planes(static_cast<size_t>(channels), std::vector<float>(frames));
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      planes[static_cast<size_t>(c)][i] =
          static_cast<float>(0.5 * std::sin(2 * M_PI * (220.0 + 170 * c) * double(i) / rate));
  testenv::writeFloatWav(path, planes, rate);
  return path;
}

// The analyzer's measurement: the table's features for a file name, else the
// real measurement; while held, every measurement waits, and the measurement
// of a held name waits until released.
class TableMeasurement {
 public:
  std::map<std::string, TLVStemFeatures> table;
  std::set<std::string> heldNames;

  TALVENStemAnalyzer::Measurement function() {
    return [this](const std::string& path) {
      const std::string name = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return !held_ && !heldNames.contains(name); });
      const auto found = table.find(name);
      if (found != table.end()) return found->second;
      lock.unlock();
      return analyzeStemFile(path, 0.34);
    };
  }
  void hold() {
    const std::lock_guard lock(mutex_);
    held_ = true;
  }
  void release() {
    const std::lock_guard lock(mutex_);
    held_ = false;
    heldNames.clear();
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
};

// Features that draw as bars; the analyzer sets relLoud from rmsDB over the set.
inline TLVStemFeatures measured(float activity, float centroidHz, float crestDB, float rmsDB = -20) {
  TLVStemFeatures f;
  f.activity = activity;
  f.centroidHz = centroidHz;
  f.crestDB = crestDB;
  f.rmsDB = rmsDB;
  f.peakDB = rmsDB + crestDB;
  f.onsetRate = 2;
  f.width = 0.4f;
  f.sampleRate = 48000;
  f.bitDepth = 24;
  f.channels = 2;
  f.durationSec = 0.5f;
  return f;
}

// The stem objects as the program hands them to its windows: the process's
// one instance of each.
inline StemsServices programStems() {
  return {TALVENStemInfo::shared(), TALVENDictionaryStore::shared(), TALVENStemPlayer::shared()};
}

// The windows opened and files played, in order: "open <id>", "load <path>".
struct Events {
  std::vector<std::string> list;
  StemImportModel::Services services() {
    return {[this](const QString& id) { list.push_back("open " + id.toStdString()); },
            [this](const std::string& path) { list.push_back("load " + path); }};
  }
};

// Scripted dialogs and the language's texts (both lookups) while it lives.
struct Dialogs {
  testenv::BundleLanguage language;
  ScriptedDialogs::Script script;
  explicit Dialogs(const char* code = "en") : language(QString::fromLatin1(code)) {
    TALVENLang::shared().setLanguage(QString::fromLatin1(code));
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  }
  ~Dialogs() {
    setTalvenDialogs(nullptr);
    TALVENLang::shared().setLanguage(QStringLiteral("system"));
  }
};

}  // namespace stemfixture
