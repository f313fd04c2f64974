#pragma once
// The IAMF and multichannel import windows as the program builds them (the
// real decoders and splitter, the project's importRows), each in a window of
// its own, with scripted dialogs, the rows handed to the project kept, every
// state the window's model passes through recorded, and the files the tests
// import made by the program's IAMF writer and sox. Header only; main thread.
#include "app/dark_appearance.h"
#include "app/lang.h"
#include "support/scripted_dialogs.h"
#include "core/slots.h"
#include "formats/iamf/iamf_file.h"
#include "formats/iamf/iamf_tools.h"
#include "formats/render/ambisonics_render.h"
#include "import/iamf_import_view.h"
#include "import/mch_import_view.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>
#include <memory>
#include <semaphore>
#include <string>
#include <vector>

namespace bedwindow {

// One state of a window's job: progress, status text, busy.
struct State {
  double prog = 0;
  QString status;
  bool busy = false;
  friend bool operator==(const State& a, const State& b) {
    return std::abs(a.prog - b.prog) < 1e-9 && a.status == b.status && a.busy == b.busy;
  }
  friend std::ostream& operator<<(std::ostream& out, const State& s) {
    return out << "{" << s.prog << ", \"" << s.status.toStdString() << "\", " << s.busy << "}";
  }
};

inline std::string freshFolder(const std::string& name) {
  const std::string path = testenv::scratchFolder("bedwindow/" + name);
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
  return path;
}

// An IAMF file of the layout written by the program's own writer: channel c
// holds a 24-bit sine of amplitude 0.5 / (c + 1).
inline std::string writeIAMF(const std::string& path, std::string_view layout, size_t frames) {
  std::string error;
  auto writer = TALVENIAMFWriter::create(path, layout, 48000, &error);
  EXPECT_TRUE(writer) << error;
  if (!writer) return path;
  const int channels = writer->channels();
  std::vector<uint8_t> bytes;
  bytes.reserve(frames * static_cast<size_t>(channels) * 3);
  for (size_t f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c) {
      const double v = 0.5 / (c + 1) * std::sin(2 * M_PI * 440 * static_cast<double>(f) / 48000);
      const auto u = static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 8388607)));
      bytes.insert(bytes.end(), {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16)});
    }
  EXPECT_TRUE(writer->writeEncoded(bytes.data(), frames));
  EXPECT_TRUE(writer->finish(-23, -6));
  return path;
}

// A 24-bit WAV made by sox: channel c the one sine at amplitude 0.5 / (c + 1).
inline std::string soxWav(const std::string& path, int channels, double seconds, int rate = 48000) {
  std::string remix = " remix";
  for (int c = 0; c < channels; ++c) remix += " 1v" + testenv::fixedText(0.5 / (c + 1), 6);
  testenv::commandOutput("sox -n -r " + std::to_string(rate) + " -b 24 -c " + std::to_string(channels) + " '" +
                         path + "' synth " + testenv::fixedText(seconds, 3) + " sine 440" + remix);
  return path;
}

// The largest absolute sample of a file (sox), and its sample rate and channels (soxi).
inline double peakOf(const std::string& path) {
  std::string out;
  testenv::run("sox '" + path + "' -n stat 2>&1", &out);
  const auto at = out.find("Maximum amplitude:");
  const auto low = out.find("Minimum amplitude:");
  if (at == std::string::npos || low == std::string::npos) return -1;
  return std::max(std::abs(testenv::numberIn(out.substr(at + 18))), std::abs(testenv::numberIn(out.substr(low + 18))));
}
inline std::string soxInfo(const std::string& flag, const std::string& path) {
  return testenv::commandOutput("soxi " + flag + " '" + path + "'");
}

// Lets a held job step go at the end of a test, whether or not the test got as
// far as letting it go itself.
struct Releaser {
  std::counting_semaphore<>& release;
  ~Releaser() { release.release(); }
};

// What both windows share: the language, the dialogs, the project, the window.
struct Base {
  explicit Base(const char* code) : language(QString::fromLatin1(code)) {
    TALVENLang::shared().setLanguage(QString::fromLatin1(code));
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
    onProjectChanged.fill([this] { ++projectChanges; });
    window->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  ~Base() {
    delete window.data();
    onProjectChanged.clear();
    setTalvenDialogs(nullptr);
    TALVENLang::shared().setLanguage(QStringLiteral("system"));
  }
  Base(const Base&) = delete;
  Base& operator=(const Base&) = delete;

  // The project's importRows, keeping the rows handed to it.
  TALVENBedImportServices services() {
    TALVENBedImportServices s;
    s.importRows = [this](std::vector<TLVADMClass> rows, std::function<void(bool)> completion) {
      imported.push_back(rows);
      edit.importRows(std::move(rows), std::move(completion));
    };
    return s;
  }
  // dark: as the program shows the window (the multichannel one dark, the IAMF one in the desktop's look).
  void show(QWidget* view, BedImportModel& model, bool dark) {
    window->layout()->addWidget(view);
    if (dark) applyDarkAppearance(window);
    window->resize(620, 460);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    // Shortcuts (Return, Escape, Ctrl+O) reach the active window only.
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    QObject::connect(&model, &BedImportModel::changed, window, [this, &model] {
      const State now{model.prog(), model.status(), model.busy()};
      if (states.empty() || !(states.back() == now)) states.push_back(now);
    });
  }

  template <class T = QWidget>
  T* find(const char* name) const {
    T* widget = window ? window->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  QString text(const char* name) const { return find<QLabel>(name)->text(); }
  bool shows(const char* name) const { return find(name)->isVisibleTo(window); }
  void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }
  void click(const char* name) { click(find(name)); }
  // The rows of a picker: shown text and key.
  std::vector<std::pair<QString, QString>> rowsOf(const char* picker) const {
    std::vector<std::pair<QString, QString>> rows;
    const auto* box = find<QComboBox>(picker);
    for (int i = 0; i < box->count(); ++i) rows.emplace_back(box->itemText(i), box->itemData(i).toString());
    return rows;
  }
  // Chooses the row of the key with the keyboard, as a user would.
  void choose(const char* picker, const QString& key) {
    auto* box = find<QComboBox>(picker);
    const int index = box->findData(key);
    ASSERT_GE(index, 0) << key.toStdString();
    box->setFocus();
    while (box->currentIndex() < index) QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > index) QTest::keyClick(box, Qt::Key_Up);
  }
  // The answers of the folder question: go ahead, then the folder.
  void answerFolder(const std::string& folder) {
    script.alertAnswers.push_back(0);
    script.folderAnswers.push_back(QString::fromStdString(folder));
  }
  bool closed() const { return !window || !window->isVisible(); }

  testenv::BundleLanguage language;
  ScriptedDialogs::Script script;
  EditProject edit{makeDetachedEditContext()};
  int projectChanges = 0;
  std::vector<std::vector<TLVADMClass>> imported;
  std::vector<State> states;
  QPointer<QWidget> window = new QWidget;
};

struct IAMFWindow : Base {
  explicit IAMFWindow(std::function<void(IAMFImportModel::Services&)> adjust = {}, const char* code = "en")
      : Base(code) {
    IAMFImportModel::Services s;
    static_cast<TALVENBedImportServices&>(s) = services();
    s.decode = decodeIAMF;
    if (adjust) adjust(s);
    view = new IAMFImportView(std::make_unique<IAMFImportModel>(edit, std::move(s)));
    show(view, view->model(), false);
  }
  IAMFImportModel& model() { return view->model(); }
  // Picks the file through the open panel.
  void pick(const std::string& file) {
    script.fileAnswers.push_back(QString::fromStdString(file));
    click("pick");
  }
  IAMFImportView* view = nullptr;
};

struct MCHWindow : Base {
  explicit MCHWindow(std::function<void(MCHImportModel::Services&)> adjust = {}, const char* code = "en")
      : Base(code) {
    MCHImportModel::Services s;
    static_cast<TALVENBedImportServices&>(s) = services();
    s.decode = [this](const std::string& source, int order, std::string_view key, const std::string& destination,
                      const TALVENProgress& progress) {
      ++decodes;
      return decodeAmbisonics(source, order, key, destination, progress);
    };
    if (adjust) adjust(s);
    view = new MCHImportView(std::make_unique<MCHImportModel>(edit, std::move(s)));
    show(view, view->model(), true);
  }
  MCHImportModel& model() { return view->model(); }
  void pick(const std::string& file) {
    script.fileAnswers.push_back(QString::fromStdString(file));
    click("pick");
  }
  std::atomic<int> decodes{0};
  MCHImportView* view = nullptr;
};

}  // namespace bedwindow
