/*
 * Drives the application's dialogs the way a user would and checks what the calling code gets
 * back. A Qt dialog call does not return until it is answered, so a test first queues the answer
 * on a zero timer and then makes the call; the dialog's own event loop runs the timer, which finds
 * the open widget, checks it and presses keys or buttons. The trimming test instead installs
 * scripted dialogs, which answer from a list and record what they were asked. The installed
 * dialogs are shared by the whole process, so a test picks its kind first: a null pointer brings
 * the Qt ones.
 */
#include "core/dialogs.h"
#include "core/scripted_dialogs.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>

namespace dialogs_test {
namespace {

// Presses the alert's button "b<index>" once the alert is up. The box lays its
// buttons out in the platform's order, so they are found by text.
void pressWhenShown(int index) {
  // The timer cannot fire until an event loop runs, and the alert starts one. This must therefore
  // be called before runAlert, which blocks until a button is pressed. The index is captured by
  // value because this function has returned by then.
  QTimer::singleShot(0, [index] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      // Other top-level widgets and message boxes that are not on screen are passed over, so the
      // click reaches the alert being shown.
      if (!box || !box->isVisible()) continue;
      for (QAbstractButton* button : box->buttons())
        if (button->text() == QString("b%1").arg(index)) button->click();
      // Leaves after the first visible box, so the failure below is reached only when there was
      // none.
      return;
    }
    ADD_FAILURE() << "no alert shown";
  });
}

}  // namespace

// The destructive button sits in the middle, at index 1, so the result must follow the order of
// alert.buttons even if the box places that button elsewhere. Pressing "b2" must give 2, wherever
// it is drawn.
TEST(Dialogs, QtAlertGivesThePressedButtonsIndex) {
  setTalvenDialogs(nullptr);
  TALVENAlert alert;
  alert.message = "Title";
  alert.buttons = {"b0", "b1", "b2"};
  alert.destructiveButton = 1;
  for (const int index : {0, 1, 2}) {
    pressWhenShown(index);
    EXPECT_EQ(talvenDialogs().runAlert(alert), index);
  }
}

namespace {

// Once the file panel is up: hands it to `check`, then chooses `file` and
// clicks the accepting button, or presses Escape when `file` is empty.
void answerFilePanel(std::function<void(QFileDialog&)> check, QString file) {
  // Both arguments are copied into the timer's function, which runs after this function has
  // returned. A check may still refer to the test's local variables, since the test is waiting
  // inside the panel call at that time.
  QTimer::singleShot(0, [check, file] {
    auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!panel) {
      ADD_FAILURE() << "no file panel shown";
      return;
    }
    // The check comes before any choice is made, so it sees the panel as it was first shown, with
    // its proposed name untouched.
    check(*panel);
    if (file.isEmpty()) {
      QTest::keyClick(panel, Qt::Key_Escape);
      return;
    }
    panel->selectFile(file);
    auto* buttons = panel->findChild<QDialogButtonBox*>();
    // The accepting button depends on the panel's mode: a save panel has a Save button, an open
    // panel an Open button. Asking for the wrong one would give null.
    QPushButton* accept = buttons ? buttons->button(panel->acceptMode() == QFileDialog::AcceptSave
                                                        ? QDialogButtonBox::Save
                                                        : QDialogButtonBox::Open)
                                  : nullptr;
    if (!accept) {
      ADD_FAILURE() << "no accepting button";
      // Closes the panel after the failure; otherwise the blocked call would never return and the
      // test run would hang.
      panel->reject();
      return;
    }
    QTest::mouseClick(accept, Qt::LeftButton);
  });
}

}  // namespace

// Goes through a save, an open and a cancelled open. The first two must return the full path
// chosen in the panel, the last no value at all.
TEST(Dialogs, QtFilePanelsShowTitleTypesAndProposedName) {
  setTalvenDialogs(nullptr);
  const QString folder = QString::fromStdString(testenv::scratchFolder("file_panels"));
  // The open panel below accepts existing files only, so in.json has to be there. The save panel's
  // typed.json is not created, as a save may name a new file.
  QFile existing(folder + "/in.json");
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.close();

  TALVENFilePanel save;
  save.title = QStringLiteral("Save it");
  save.nameFilters = {QStringLiteral("*.json")};
  save.proposedName = QStringLiteral("Orbit.tlvpath.json");
  answerFilePanel(
      [](QFileDialog& panel) {
        EXPECT_EQ(panel.windowTitle(), QStringLiteral("Save it"));
        EXPECT_EQ(panel.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(panel.nameFilters(), QStringList{QStringLiteral("*.json")});
        // The name field must have the focus when the panel opens, so that typing changes the
        // proposed name without a click first.
        auto* field = qobject_cast<QLineEdit*>(panel.focusWidget());
        ASSERT_TRUE(field);
        EXPECT_EQ(field->text(), QStringLiteral("Orbit.tlvpath.json"));
      },
      folder + "/typed.json");
  // The name chosen in the panel wins over the proposed one: Orbit.tlvpath.json was offered,
  // typed.json comes back.
  EXPECT_EQ(talvenDialogs().chooseFileToSave(save), folder + "/typed.json");

  TALVENFilePanel open;
  open.title = QStringLiteral("Open it");
  open.nameFilters = {QStringLiteral("*.json *.txt")};
  answerFilePanel(
      [](QFileDialog& panel) {
        EXPECT_EQ(panel.windowTitle(), QStringLiteral("Open it"));
        EXPECT_EQ(panel.acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(panel.fileMode(), QFileDialog::ExistingFile);
      },
      folder + "/in.json");
  EXPECT_EQ(talvenDialogs().chooseFileToOpen(open), folder + "/in.json");

  answerFilePanel([](QFileDialog&) {}, QString());
  EXPECT_EQ(talvenDialogs().chooseFileToOpen(open), std::nullopt);
}

// Uses one request for three calls: a single open, a multiple open and a save. It has a message
// but no title, and gives a folder, a proposed name and a suffix, which the open panel must show
// too.
TEST(Dialogs, QtPanelsStartInTheFolderWithTheNameSuffixAndMessage) {
  setTalvenDialogs(nullptr);
  const QString folder = QString::fromStdString(testenv::scratchFolder("file_panels_folder"));
  for (const char* name : {"a.tlv", "b.tlv"}) {
    QFile file(folder + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  TALVENFilePanel panel;
  panel.message = QStringLiteral("Find the package");
  panel.nameFilters = {QStringLiteral("*.tlv")};
  panel.folder = folder;
  panel.proposedName = QStringLiteral("a.tlv");
  panel.defaultSuffix = QStringLiteral("tlv");

  // Captures by reference, which holds because panel and folder outlive the blocking call that
  // runs this check.
  const auto startsAsAsked = [&](QFileDialog& shown) {
    EXPECT_EQ(shown.windowTitle(), panel.message);  // no title: the title bar carries the message
    EXPECT_EQ(shown.directory().absolutePath(), folder);
    EXPECT_EQ(shown.defaultSuffix(), QStringLiteral("tlv"));
    auto* field = shown.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), QStringLiteral("a.tlv"));
  };
  answerFilePanel(startsAsAsked, folder + "/a.tlv");
  EXPECT_EQ(talvenDialogs().chooseFileToOpen(panel), folder + "/a.tlv");

  // Several files, typed as the panel lists a multiple choice: quoted names.
  QTimer::singleShot(0, [] {
    auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_TRUE(shown);
    // The request is the same as before; the call to chooseFilesToOpen is what switches the panel
    // to several files.
    EXPECT_EQ(shown->fileMode(), QFileDialog::ExistingFiles);
    // The two names carry no folder, so the panel resolves them against the one it started in.
    // That is why full paths are expected below, in the order typed.
    shown->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("\"a.tlv\" \"b.tlv\""));
    QTest::mouseClick(shown->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open), Qt::LeftButton);
  });
  EXPECT_EQ(talvenDialogs().chooseFilesToOpen(panel), (QStringList{folder + "/a.tlv", folder + "/b.tlv"}));

  answerFilePanel([](QFileDialog&) {}, QString());
  EXPECT_EQ(talvenDialogs().chooseFileToSave(panel), std::nullopt);
}

// The panel of files and folders: a file and a folder chosen together with
// Ctrl, in the order they were selected; Escape cancels.
TEST(Dialogs, QtItemsPanelChoosesFilesAndFoldersTogether) {
  setTalvenDialogs(nullptr);
  const QString folder = QString::fromStdString(testenv::scratchFolder("dialogs-items"));
  // Starts from an empty folder: entries left by an earlier run would upset the wait for exactly
  // two rows below.
  QDir(folder).removeRecursively();
  QDir().mkpath(folder + "/Drums");
  // Kick.wav lies inside Drums, so the panel's top level lists two entries, Bass.wav and Drums.
  // The folder is made first because opening a file does not create its parent.
  for (const QString& file : {folder + "/Bass.wav", folder + "/Drums/Kick.wav"}) {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  }
  TALVENFilePanel panel;
  panel.title = "Stems";
  panel.folder = folder;
  QTimer::singleShot(0, [folder] {
    QWidget* shown = QApplication::activeModalWidget();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->windowTitle(), "Stems");
    auto* view = shown->findChild<QTreeView*>(QStringLiteral("items"));
    ASSERT_TRUE(view);
    auto* files = qobject_cast<QFileSystemModel*>(view->model());
    ASSERT_TRUE(files);
    // The file system model fills itself in the background. Until both rows have arrived the
    // rectangles below would be empty and the clicks would miss.
    ASSERT_TRUE(testenv::processEventsUntil([&] { return files->rowCount(view->rootIndex()) == 2; }));
    const QRect bass = view->visualRect(files->index(folder + "/Bass.wav"));
    const QRect drums = view->visualRect(files->index(folder + "/Drums"));
    // visualRect gives viewport coordinates, so the clicks go to the viewport and not to the view
    // around it.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, bass.center());
    // Ctrl adds the folder to the selection; a plain click would replace Bass.wav.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, drums.center());
    QTest::mouseClick(shown->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open), Qt::LeftButton);
  });
  EXPECT_EQ(talvenDialogs().chooseItemsToOpen(panel), (QStringList{folder + "/Bass.wav", folder + "/Drums"}));

  QTimer::singleShot(0, [] {
    QWidget* shown = QApplication::activeModalWidget();
    ASSERT_TRUE(shown);
    QTest::keyClick(shown, Qt::Key_Escape);
  });
  // Here a cancel gives an empty list, unlike the single-file calls, which give no value.
  EXPECT_TRUE(talvenDialogs().chooseItemsToOpen(panel).isEmpty());
}

// The prompt gives the field's text with spaces and tabs trimmed at both ends,
// keeping line breaks; a cancel gives none. Its buttons are the language's.
TEST(Dialogs, PromptTextTrimsBlanksAndKeepsLineBreaks) {
  ScriptedDialogs::Script script;
  // The scripted dialogs work on this same script object: answers put in later are used, and the
  // prompts shown can be read back. The script must outlive them.
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  const struct {
    const char* name;
    std::optional<QString> field;
    std::optional<QString> expected;
  } cases[] = {
      {"OK at once", QString("  Set 1\t"), QString("Set 1")},
      {"blanks only", QString(" \t "), QString("")},
      {"a line break stays", QString(" a\n"), QString("a\n")},
      {"inner blanks stay", QString("\tb  c "), QString("b  c")},
      {"cancelled", std::nullopt, std::nullopt},
  };
  const testenv::BundleLanguage german("de");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The answer comes from the script and not from the text passed to promptText. Blanks alone
    // give an empty string, which stays distinct from the missing value of a cancel; in " a\n" the
    // line break ends the trimming on the right.
    script.promptAnswers = {c.field};
    EXPECT_EQ(promptText("Name", "  Set 1\t"), c.expected);
  }
  ASSERT_EQ(script.promptsShown.size(), std::size(cases));
  const TALVENTextPrompt& shown = script.promptsShown.back();
  EXPECT_EQ(shown.title, "Name");
  // The prompt receives the starting text untrimmed; trimming is applied to the answer.
  EXPECT_EQ(shown.text, "  Set 1\t");
  EXPECT_EQ(shown.okButton, "OK");
  EXPECT_EQ(shown.cancelButton, "Abbrechen");
  // Brings back the Qt dialogs before the script goes out of scope.
  setTalvenDialogs(nullptr);
}

namespace {

// Once the prompt is up: checks it, then acts on it with keys and the mouse.
void answerPrompt(std::function<void(QInputDialog&, QLineEdit&)> act) {
  QTimer::singleShot(0, [act] {
    auto* prompt = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
    auto* field = prompt ? prompt->findChild<QLineEdit*>() : nullptr;
    if (!field) {
      ADD_FAILURE() << "no prompt shown";
      // Ends a prompt that lacks its field, so the waiting call can return and the test can go on.
      if (prompt) prompt->reject();
      return;
    }
    EXPECT_EQ(prompt->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(field->size(), QSize(240, 24));
    EXPECT_EQ(prompt->focusWidget(), field);  // typing goes to the field at once
    act(*prompt, *field);
  });
}

// Returns the first button with exactly this text. If there is none it records a failure and
// returns null, so a caller must check the result before clicking.
QAbstractButton* buttonCalled(QWidget& dialog, const QString& text) {
  for (auto* button : dialog.findChildren<QAbstractButton*>())
    if (button->text() == text) return button;
  ADD_FAILURE() << "no button " << text.toStdString();
  return nullptr;
}

}  // namespace

// The Qt prompt driven by keys: Return at once, typing then Return, Escape, and the cancel button.
TEST(Dialogs, QtPromptAnswersWithTheFieldsTextOrNone) {
  setTalvenDialogs(nullptr);
  // The buttons are looked up by their visible text, so the language is fixed for the whole test.
  const testenv::BundleLanguage english("en");
  // The field shows the blanks as given, yet the accepted answer is "Warm-up" without them.
  answerPrompt([](QInputDialog& prompt, QLineEdit& field) {
    EXPECT_EQ(field.text(), " Warm-up  ");
    EXPECT_EQ(prompt.labelText(), "Rename");
    EXPECT_TRUE(buttonCalled(prompt, "OK"));
    QTest::keyClick(&field, Qt::Key_Return);
  });
  EXPECT_EQ(promptText("Rename", " Warm-up  "), "Warm-up");

  answerPrompt([](QInputDialog&, QLineEdit& field) {
    // Ctrl+A selects the old name, so the typed text replaces it. Key_Enter is the keypad's key
    // and must accept just as Return does.
    QTest::keyClick(&field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&field, "  Peak time ");
    QTest::keyClick(&field, Qt::Key_Enter);
  });
  EXPECT_EQ(promptText("Rename", "Warm-up"), "Peak time");

  // Accepting an emptied field is an answer, the empty string, and must not look like a cancel.
  answerPrompt([](QInputDialog&, QLineEdit& field) {
    QTest::keyClick(&field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&field, Qt::Key_Delete);
    QTest::keyClick(&field, Qt::Key_Return);
  });
  EXPECT_EQ(promptText("Rename", "Warm-up"), "");

  // Escape discards what was typed: the result has no value, neither "changed" nor the old name.
  answerPrompt([](QInputDialog&, QLineEdit& field) {
    QTest::keyClicks(&field, "changed");
    QTest::keyClick(&field, Qt::Key_Escape);
  });
  EXPECT_EQ(promptText("Rename", "Warm-up"), std::nullopt);

  answerPrompt([](QInputDialog& prompt, QLineEdit&) {
    if (QAbstractButton* cancel = buttonCalled(prompt, "Cancel")) QTest::mouseClick(cancel, Qt::LeftButton);
  });
  EXPECT_EQ(promptText("Rename", "Warm-up"), std::nullopt);
}

}  // namespace dialogs_test
