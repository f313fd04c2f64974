#include "core/slots.h"
#include "core/slots_handover.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

namespace slots_test {

TEST(Slots, EmptySlotsDoNothing) {
  TALVENSlot<bool()> guard;
  EXPECT_EQ(guard(), std::nullopt);
  guard.fill([] { return false; });
  EXPECT_EQ(guard(), false);
  int calls = 0;
  TALVENCommandSlot command;
  command();
  command.fill([&] {
    ++calls;
    command.fill([&] { calls += 10; });  // a closure may replace itself while it runs
  });
  command();
  command();
  EXPECT_EQ(calls, 11);
}

TEST(Slots, OpenedDocumentsAreHandedOver) {
  const auto reset = [] {
    onOpenURL.clear();
    onOpenInPlayer.clear();
    pendingOpenURL.reset();
    pendingOpenFiles.clear();
  };
  reset();
  // Before the main view: packages and files wait, a later share replaces an earlier one.
  handleOpenURLs({"/a/first.tlv", "/a/second.TLV"});
  EXPECT_EQ(pendingOpenURL, "/a/first.tlv");
  handleOpenURLs({"/a/third.Tlv", "/a/x.wav"});
  EXPECT_EQ(pendingOpenURL, "/a/third.Tlv");
  EXPECT_EQ(pendingOpenFiles, QStringList{"/a/x.wav"});
  handleOpenURLs({"/a/y.wav", "/a/z.mp3"});
  EXPECT_EQ(pendingOpenURL, "/a/third.Tlv");  // files only leave the package in place
  EXPECT_EQ(pendingOpenFiles, (QStringList{"/a/y.wav", "/a/z.mp3"}));

  // With the main view: the first package to the project, all files together to the player.
  QStringList opened;
  QList<QStringList> played;
  onOpenURL.fill([&](const QString& path) { opened << path; });
  onOpenInPlayer.fill([&](const QStringList& paths) { played << paths; });
  handleOpenURLs({"/b/a.wav", "/b/p.tlv", "/b/q.tlv", "/b/b.flac", "/b/archive.tlvd"});
  EXPECT_EQ(opened, QStringList{"/b/p.tlv"});
  ASSERT_EQ(played.size(), 1);
  EXPECT_EQ(played[0], (QStringList{"/b/a.wav", "/b/b.flac", "/b/archive.tlvd"}));
  reset();
}

TEST(Slots, ShowMainWindowPrefersTheStudioWindow) {
  {
    QWidget first, second;
    first.setWindowTitle("Mixer");
    second.setWindowTitle("Speaker rig");
    first.show();
    second.show();
    first.hide();  // closed auxiliary windows still count, in the order they were made
    second.hide();
    showMainWindow();
    EXPECT_TRUE(first.isVisible());
    EXPECT_FALSE(second.isVisible());
  }
  {
    // Tool windows are windows of the application too.
    QWidget tool(nullptr, Qt::Tool);
    tool.setWindowTitle("talven tools");
    tool.show();
    tool.hide();
    showMainWindow();
    EXPECT_TRUE(tool.isVisible());
  }
  QWidget aux, studio;
  aux.setWindowTitle("Mixer");
  studio.setWindowTitle("talven studio — Untitled");
  aux.show();
  studio.show();
  studio.hide();
  showMainWindow();
  EXPECT_TRUE(studio.isVisible());
  QApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), &studio);
}

}  // namespace slots_test
