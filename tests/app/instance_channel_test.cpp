// One studio per user: documents of the command line, and a later start
// handing its documents to the running studio over the user's socket.
#include "app/instance_channel.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <sys/stat.h>

namespace instance_channel_test {
namespace {

TEST(InstanceChannel, DocumentArgumentsBecomeAbsolutePaths) {
  const QStringList arguments = {"a.tlv", "/music/b.TLV", "file:///music/c%20d.wav", "https://example.org/e.tlv",
                                 "",      "../up/f.wav"};
  EXPECT_EQ(documentArguments(arguments, "/work/dir"),
            (QStringList{"/work/dir/a.tlv", "/music/b.TLV", "/music/c d.wav", "/work/up/f.wav"}));
}

TEST(InstanceChannel, ALaterStartHandsItsDocumentsToTheRunningStudio) {
  std::vector<QStringList> received;
  TALVENInstanceChannel channel([&received](const QStringList& paths) { received.push_back(paths); });
  // A socket file left by a studio that ended abnormally is replaced.
  QFile stale(instanceSocketPath());
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.close();
  ASSERT_TRUE(channel.listen());

  struct stat info {};
  ASSERT_EQ(stat(QFile::encodeName(instanceSocketPath()).constData(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & (S_IRWXG | S_IRWXO), 0u);  // this user's only

  ASSERT_TRUE(handOverToRunningInstance({"/music/a.tlv", "/music/c.wav"}));
  ASSERT_TRUE(testenv::processEventsUntil([&] { return received.size() == 1; }, 10000));
  EXPECT_EQ(received[0], (QStringList{"/music/a.tlv", "/music/c.wav"}));

  // What is not an absolute path is dropped; a start without documents still reports.
  QLocalSocket raw;
  raw.connectToServer(instanceSocketPath());
  ASSERT_TRUE(raw.waitForConnected(5000));
  raw.write("relative.wav\n/abs/x.wav\n\n");
  raw.waitForBytesWritten(5000);
  raw.disconnectFromServer();
  ASSERT_TRUE(handOverToRunningInstance({}));
  ASSERT_TRUE(testenv::processEventsUntil([&] { return received.size() == 3; }, 10000));
  EXPECT_EQ(received[1], QStringList{"/abs/x.wav"});
  EXPECT_TRUE(received[2].isEmpty());
}

TEST(InstanceChannel, NobodyAnswersWhenNoStudioRuns) {
  QLocalServer::removeServer(instanceSocketPath());
  EXPECT_FALSE(handOverToRunningInstance({"/music/a.tlv"}, 1000));
}

}  // namespace

}  // namespace instance_channel_test
