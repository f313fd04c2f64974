// The keyboard monitor as the application's event filter, under real key
// events: which keys it consumes and which reach the window, text editing and
// modal dialogs handing every key on, and its claim on a key beating a menu
// shortcut so that the key acts once.
#include "app/iso_time_field.h"
#include "app/value_field.h"
#include "mainwindow/key_monitor.h"
#include "mainwindow/tab_bar.h"
#include "content_fixture.h"
#include "support/test_env.h"

#include <QAction>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

namespace key_monitor_test {
namespace {

// A window of the application that records the keys reaching it.
class KeyRecorder : public QWidget {
 public:
  KeyRecorder() { setFocusPolicy(Qt::StrongFocus); }
  std::vector<int> keys;

 protected:
  // QTest presses the modifier keys themselves first; only the key counts.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() != Qt::Key_Control && event->key() != Qt::Key_Shift && event->key() != Qt::Key_Alt &&
        event->key() != Qt::Key_Meta)
      keys.push_back(event->key());
  }
};

class KeyMonitor : public ContentFixture {
 protected:
  void SetUp() override {
    ContentFixture::SetUp();
    qApp->installEventFilter(&view->keyMonitor());
    window.resize(200, 100);
    lineEdit = new QLineEdit(&window);
    lineEdit->move(0, 0);
    isoTime = new IsoTimeField(12.0, 25.0, 80, [](double) {}, &window);
    isoTime->move(0, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  void TearDown() override {
    qApp->removeEventFilter(&view->keyMonitor());
    ContentFixture::TearDown();
  }
  StudioContentServices services() override {
    StudioContentServices s = ContentFixture::services();
    s.seekMixer = [this](int64_t frame) { calls.push_back("seek " + std::to_string(frame)); };
    s.mixerObjectCount = [] { return int64_t{2}; };
    // As the transport does: it reports its state to the model.
    s.mixerPlay = [this] {
      model->setIsPlaying(true);
      calls.push_back("play");
    };
    s.mixerPause = [this] {
      model->setIsPlaying(false);
      calls.push_back("pause");
    };
    return s;
  }
  // Gives the widget the focus in its active window.
  static void focus(QWidget* widget) {
    widget->activateWindow();
    widget->setFocus();
    QTest::qWait(0);
  }

  KeyRecorder window;
  QLineEdit* lineEdit = nullptr;
  IsoTimeField* isoTime = nullptr;
  std::vector<std::string> calls;
};

TEST_F(KeyMonitor, KeysAreConsumedOrHandedOnByFocusAndModifiers) {
  struct Case {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool inLineEdit;                 // focus in a text field, else on the plain window
    bool wasPlaying;
    std::vector<std::string> calls;  // what reached the mixer
    bool reachesWindow;              // the key arrived at the focused widget
  };
  const std::vector<Case> cases = {
      {"space plays", Qt::Key_Space, Qt::NoModifier, false, false, {"play"}, false},
      {"space pauses", Qt::Key_Space, Qt::NoModifier, false, true, {"pause"}, false},
      {"space on the keypad plays", Qt::Key_Space, Qt::KeypadModifier, false, false, {"play"}, false},
      {"shift+space", Qt::Key_Space, Qt::ShiftModifier, false, false, {}, true},
      {"ctrl+shift+t", Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier, false, false, {}, true},
      {"alt+t", Qt::Key_T, Qt::AltModifier, false, false, {}, true},
      {"ctrl+t without a selection", Qt::Key_T, Qt::ControlModifier, false, false, {}, false},
      {"ctrl+left while playing", Qt::Key_Left, Qt::ControlModifier, false, true, {"seek 0"}, false},
      {"ctrl+right", Qt::Key_Right, Qt::ControlModifier, false, false, {"seek 0"}, false},
      {"left alone", Qt::Key_Left, Qt::NoModifier, false, false, {}, true},
      {"escape elsewhere", Qt::Key_Escape, Qt::NoModifier, false, false, {}, true},
      {"ctrl+left while typing", Qt::Key_Left, Qt::ControlModifier, true, false, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    model->setIsPlaying(c.wasPlaying);
    window.keys.clear();
    lineEdit->clear();
    focus(c.inLineEdit ? static_cast<QWidget*>(lineEdit) : &window);
    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(c.key), c.modifiers);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(model->isPlaying(), c.wasPlaying != (c.calls == std::vector<std::string>{"play"} ||
                                        c.calls == std::vector<std::string>{"pause"}));
    if (!c.inLineEdit) {
      EXPECT_EQ(!window.keys.empty(), c.reachesWindow);
    }
  }
}

TEST_F(KeyMonitor, TextFieldsKeepTheirKeysAndEscapeEndsOrCancelsTheEdit) {
  // Space in a field types a space; the transport stays.
  focus(lineEdit);
  QTest::keyClicks(lineEdit, QStringLiteral("a b"));
  QTest::keyClick(lineEdit, Qt::Key_Space);
  EXPECT_EQ(lineEdit->text(), QStringLiteral("a b "));
  EXPECT_TRUE(calls.empty());

  // Escape in a plain field ends the edit (queued) and never reaches it.
  QTest::keyClick(lineEdit, Qt::Key_Escape);
  EXPECT_TRUE(lineEdit->hasFocus());
  EXPECT_TRUE(testenv::processEventsUntil([&] { return !lineEdit->hasFocus(); }, 5000));
  EXPECT_EQ(lineEdit->text(), QStringLiteral("a b "));

  // The time field's Escape is its own: the stored time's text comes back.
  ValueField* field = isoTime->field();
  const QString shown = field->text();
  focus(field);
  field->selectAll();
  QTest::keyClicks(field, QStringLiteral("99"));
  ASSERT_NE(field->text(), shown);
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_EQ(field->text(), shown);
}

TEST_F(KeyMonitor, CtrlTBeatsTheMenuShortcutAndSplitsTheSelectedClipOnce) {
  int menuSplits = 0;
  QAction split(&window);
  split.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
  split.setShortcutContext(Qt::ApplicationShortcut);
  window.addAction(&split);
  QObject::connect(&split, &QAction::triggered, [&] { ++menuSplits; });

  EditTrack track;
  track.type = "spatial_object";
  track.duration = 4.0;
  edit->setTracks({track});
  edit->setSelectedID(edit->tracks().front().id);
  focus(&window);
  // The playhead on the clip's edge: consumed, nothing split, the menu not asked.
  edit->moveMarkerTime(0);
  QTest::keyClick(&window, Qt::Key_T, Qt::ControlModifier);
  EXPECT_EQ(edit->tracks().size(), 1u);
  // Inside the clip: split once, also with the keypad flag.
  edit->moveMarkerTime(1.0);
  QTest::keyClick(&window, Qt::Key_T, Qt::ControlModifier | Qt::KeypadModifier);
  EXPECT_EQ(edit->tracks().size(), 2u);
  EXPECT_EQ(menuSplits, 0);
  EXPECT_TRUE(window.keys.empty());
}

TEST_F(KeyMonitor, EveryKeyGoesToAnOpenModalDialog) {
  selectTab(state(), TALVENMainTab::play);
  focus(&window);
  QTest::keyClick(&window, Qt::Key_Space);
  EXPECT_EQ(calls, std::vector<std::string>{"play"});  // any tab

  QMessageBox box(QMessageBox::Information, QStringLiteral("t"), QStringLiteral("m"), QMessageBox::Ok);
  box.setModal(true);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  ASSERT_EQ(QApplication::activeModalWidget(), &box);
  QTest::keyClick(&box, Qt::Key_Space);
  QTest::keyClick(&box, Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(calls, std::vector<std::string>{"play"});
  EXPECT_TRUE(model->isPlaying());
}

}  // namespace

}  // namespace key_monitor_test
