#pragma once
// The export hub window as the program registers it, over a detached project,
// with scripted panels and alerts and the open-URL hook recorded; and a
// multichannel writer that holds its job at 42 %. Header only.
#include "app/window_registry.h"
#include "core/open_url.h"
#include "export/hub/export_hub_model.h"
#include "export/hub/export_hub_view.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "studio/wiring.h"
#include "support/scripted_dialogs.h"
#include "support/strings_bundle.h"

#include <QUrl>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

struct ExportHubFixture {
  QMap<QString, QString> en = testenv::readStringsBundle(QStringLiteral("en"));
  std::unique_ptr<EditProject> edit = std::make_unique<EditProject>(makeDetachedEditContext());
  TALVENWindowRegistry windows{{[this] { return edit.get(); }, {}}};
  ScriptedDialogs::Script script;
  std::vector<QUrl> opened;

  ExportHubFixture() {
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
    openURLHook.fill([this](const QUrl& url) { opened.push_back(url); });
    registerExportHubWindow(windows);
  }
  ~ExportHubFixture() {
    openURLHook.clear();
    setTalvenDialogs(nullptr);
  }
  ExportHubFixture(const ExportHubFixture&) = delete;
  ExportHubFixture& operator=(const ExportHubFixture&) = delete;

  ExportHubView* open() {
    TALVENSceneWindow* window = windows.open(QStringLiteral("exportHub"));
    return window ? qobject_cast<ExportHubView*>(window->content()) : nullptr;
  }
  TALVENSceneWindow* window() const { return windows.window(QStringLiteral("exportHub")); }
  // The project holds this many object tracks.
  void objects(int count) {
    EditTracks tracks;
    for (int i = 0; i < count; ++i) {
      EditTrack track;
      track.type = "spatial_object";
      track.name = "o" + std::to_string(i);
      track.filename = track.name + ".wav";
      track.duration = 1;
      tracks.push_back(track);
    }
    edit->setTracks(tracks);
  }
  // The English save panel message of a job's title key.
  QString panelMessage(const char* jobKey) { return QString(en["panel_export_fmt"]).arg(en[QLatin1String(jobKey)]); }
};

// A multichannel writer that reports 42 % until it is let go, then fails.
class HeldMultichannelWriter {
 public:
  explicit HeldMultichannelWriter(ExportHubModel& model) {
    ExportHubWriters writers = model.writers();
    writers.downfold = [release = release_](const TALVENNeutralScene&, std::string_view, const std::string&,
                                            const TALVENProgress& progress, const std::optional<TALVENPanSnapshot>&) {
      while (!release->load()) {
        progress(0.42);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      return false;
    };
    model.setWriters(writers);
  }
  ~HeldMultichannelWriter() { release(); }
  HeldMultichannelWriter(const HeldMultichannelWriter&) = delete;
  HeldMultichannelWriter& operator=(const HeldMultichannelWriter&) = delete;
  void release() { release_->store(true); }

 private:
  std::shared_ptr<std::atomic<bool>> release_ = std::make_shared<std::atomic<bool>>(false);
};
