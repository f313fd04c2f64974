#pragma once
// The ADM import window as the program builds it (the pipeline, the project's
// importRows and clock, the stem services), shown in a window of its own, with
// scripted dialogs, a clock the test moves and a fake analyzer whose results
// and running state the test hands in. Header only; main thread.
#include "app/dark_appearance.h"
#include "app/lang.h"
#include "core/scripted_dialogs.h"
#include "import/adm_import.h"
#include "import/adm_import_list.h"
#include "import/adm_import_view.h"
#include "import/stem_services.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "project/manual_clock.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Keeps every call and hands results only when told. Unlike the program's
// analyzer it does not drop the results of older calls itself, so the window's
// own guard is what a test of late results sees.
class FakeAnalyzer : public TALVENImportAnalyzer {
  Q_OBJECT
 public:
  struct Call {
    std::vector<std::pair<int, std::string>> files;
    Result onResult;
  };
  std::vector<Call> calls;

  void analyze(std::vector<std::pair<int, std::string>> files, Result onResult) override {
    calls.push_back({std::move(files), std::move(onResult)});
  }
  bool running() const override { return running_; }
  double progress() const override { return progress_; }

  void setRunning(bool running) {
    running_ = running;
    Q_EMIT runningChanged();
  }
  void setProgress(double progress) {
    progress_ = progress;
    Q_EMIT progressChanged();
  }
  // The calls that had files to measure.
  std::vector<const Call*> runs() const {
    std::vector<const Call*> out;
    for (const Call& call : calls)
      if (!call.files.empty()) out.push_back(&call);
    return out;
  }
  // A result of the latest run.
  void result(int index, const TLVStemFeatures& features) const { runs().back()->onResult(index, features); }

 private:
  bool running_ = false;
  double progress_ = 0;
};

// Shows the features it is given as three small bars (activity, level, peak).
class FakeCell : public TALVENStemCell {
  Q_OBJECT
 public:
  using TALVENStemCell::TALVENStemCell;
  std::optional<TLVStemFeatures> shown;
  void setFeatures(const std::optional<TLVStemFeatures>& features) override {
    shown = features;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!shown) return;
    QPainter painter(this);
    const float values[] = {shown->activity, (shown->rmsDB + 60) / 60, (shown->peakDB + 60) / 60};
    for (int i = 0; i < 3; ++i) {
      const int h = static_cast<int>(std::clamp(values[i], 0.0f, 1.0f) * float(height() - 4));
      painter.fillRect(4 + i * 12, height() - 2 - h, 8, h, QColor(100, 200, 140));
    }
  }
};

inline TLVStemFeatures features(float activity, float rmsDB = -20, float peakDB = -6) {
  TLVStemFeatures f;
  f.activity = activity;
  f.rmsDB = rmsDB;
  f.peakDB = peakDB;
  f.durationSec = 0.1f;
  return f;
}

inline std::string freshAdmFolder(const std::string& name) {
  const std::string path = testenv::scratchFolder("admwindow/" + name);
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
  return path;
}

struct ADMWindowOptions {
  bool stems = true;  // the stem services filled (fake analyzer and cell, recorded buttons)
  const char* language = "en";
  std::function<void(ADMImportModel::Services&)> adjust{};  // changes the services before the view is made
};

struct ADMWindow {
  explicit ADMWindow(ADMWindowOptions options = {})
      : language(QString::fromLatin1(options.language)), appLanguage(QString::fromLatin1(options.language)) {
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
    ADMImportModel::Services services;
    services.prepareRows = prepareADMImportRows;
    services.importRows = [this](std::vector<TLVADMClass> rows, std::function<void(bool)> completion) {
      edit.importRows(std::move(rows), std::move(completion));
    };
    services.clock = clock;
    if (options.stems) {
      services.stems.makeAnalyzer = [this] {
        auto made = std::make_unique<FakeAnalyzer>();
        analyzer = made.get();
        return made;
      };
      services.stems.makeCell = [](QWidget* parent) { return new FakeCell(parent); };
      services.stems.showStemInfo = [this](const TLVStemClass& stem) { shownInfo.push_back(stem); };
      services.stems.previewStem = [this](const std::string& path) { previewed.push_back(path); };
    }
    if (options.adjust) options.adjust(services);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    view = new ADMImportView(std::make_unique<ADMImportModel>(edit, std::move(services)), &window);
    layout->addWidget(view);
    // As the program's window shows it.
    applyDarkAppearance(&window);
    window.resize(900, 560);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  ~ADMWindow() { setTalvenDialogs(nullptr); }
  ADMWindow(const ADMWindow&) = delete;
  ADMWindow& operator=(const ADMWindow&) = delete;

  ADMImportModel& model() { return view->model(); }

  template <class T = QWidget>
  T* find(const char* name) const {
    T* widget = view->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  QString text(const char* name) const { return find<QLabel>(name)->text(); }
  bool shows(const char* name) const { return find(name)->isVisibleTo(view); }
  void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }
  void click(const char* name) { click(find(name)); }
  // The body's page: "loading", "list" or "empty".
  std::string page() const {
    const QWidget* current = view->findChild<QStackedWidget*>()->currentWidget();
    if (current->findChild<QWidget*>(QStringLiteral("jobBar"))) return "loading";
    if (current->findChild<ADMImportList*>()) return "list";
    return "empty";
  }

  // Clicks the pick button with the answers of a file and an empty folder ready.
  void pick(const std::string& file, const std::string& folder, const char* button = "pick") {
    script.fileAnswers.push_back(QString::fromStdString(file));
    script.alertAnswers.push_back(0);  // the folder question's "choose"
    script.folderAnswers.push_back(QString::fromStdString(folder));
    click(button);
  }
  bool waitLoaded() {
    return testenv::processEventsUntil([this] { return !model().loading(); });
  }

  ADMImportRowView* row(int index) const { return view->list()->rowView(index); }
  template <class T = QWidget>
  T* cellOf(int index, const char* name) const {
    ADMImportRowView* r = row(index);
    EXPECT_NE(r, nullptr) << "row " << index;
    return r ? r->findChild<T*>(QString::fromLatin1(name)) : nullptr;
  }
  void clickInclude(int index) { click(cellOf<QCheckBox>(index, "include")); }

  // Both lookups in the language: the texts the view sets itself and those of the shared controls.
  testenv::BundleLanguage language;
  struct AppLanguage {
    explicit AppLanguage(const QString& code) { TALVENLang::shared().setLanguage(code); }
    ~AppLanguage() { TALVENLang::shared().setLanguage(QStringLiteral("system")); }
  } appLanguage;
  ScriptedDialogs::Script script;
  std::shared_ptr<ManualEditClock> clock = std::make_shared<ManualEditClock>();
  EditProject edit{[this] {
    EditProjectContext context = makeDetachedEditContext();
    context.clock = clock;
    return context;
  }()};
  FakeAnalyzer* analyzer = nullptr;
  std::vector<TLVStemClass> shownInfo;
  std::vector<std::string> previewed;
  QWidget window;
  ADMImportView* view = nullptr;
};
