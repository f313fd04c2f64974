// The notification hub: a post reaches the observers of its name only, and
// an observer whose context object is gone is not called.
#include "core/notification_hub.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <memory>
#include <vector>

namespace notification_hub_test {

TEST(NotificationHub, APostReachesTheLivingObserversOfItsNameOnly) {
  // The hub is one shared object, so the registrations made here outlive the test. Their lambdas
  // hold references to calls, which is declared before timeline and so destroyed after it; once
  // timeline is gone the hub no longer calls them.
  TALVENNotificationHub& hub = TALVENNotificationHub::shared();
  std::vector<std::string> calls;
  QObject timeline;
  auto gone = std::make_unique<QObject>();
  hub.observe(QString::fromLatin1(talvenOpenClipDialog), &timeline, [&] { calls.push_back("timeline"); });
  hub.observe(QString::fromLatin1(talvenOpenClipDialog), gone.get(), [&] { calls.push_back("gone"); });
  hub.observe(QStringLiteral("tlvPatternChange"), &timeline, [&] { calls.push_back("pattern"); });
  // The context dies after its registration and before the first post, so only the hub's own
  // tracking of the object can keep "gone" out of calls.
  gone.reset();

  hub.post(QString::fromLatin1(talvenOpenClipDialog));
  EXPECT_EQ(calls, std::vector<std::string>{"timeline"});
  hub.post(QStringLiteral("tlvPatternChange"));
  EXPECT_EQ(calls, (std::vector<std::string>{"timeline", "pattern"}));
}

TEST(NotificationHub, AQueuedPostCarriesItsTextsAfterTheCurrentWorkInOrder) {
  TALVENNotificationHub& hub = TALVENNotificationHub::shared();
  std::vector<TALVENNotificationInfo> seen;
  QObject receiver;
  hub.observe(QStringLiteral("tlvToggle"), &receiver,
              [&](const TALVENNotificationInfo& info) { seen.push_back(info); });
  hub.postQueued(QStringLiteral("tlvToggle"), {{"id", "a"}, {"state", "on"}});
  hub.postQueued(QStringLiteral("tlvToggle"), {{"id", "b"}});
  EXPECT_TRUE(seen.empty());
  // No event loop runs during the test body, so the queued posts wait until they are flushed here;
  // the check before it shows that postQueued calls nobody directly.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(seen, (std::vector<TALVENNotificationInfo>{{{"id", "a"}, {"state", "on"}}, {{"id", "b"}}}));
}

}  // namespace notification_hub_test
