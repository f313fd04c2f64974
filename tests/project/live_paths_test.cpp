// The live path store: one entry per track, replaced whole, announced on every change.
#include "project/edit_context.h"
#include "project/live_paths.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace live_paths_test {

TEST(LivePaths, SetPathReplacesTheTracksEntryAndAnnouncesIt) {
  TALVENLivePaths store;  // a detached project's own store
  QSignalSpy changed(&store, &TALVENLivePaths::mapChanged);
  TALVENPath first, second;
  first.name = "first";
  second.name = "second";

  store.setPath("trk_1", first);
  store.setPath("trk_2", first);
  store.setPath("trk_1", second);
  EXPECT_EQ(changed.count(), 3);
  ASSERT_EQ(store.map().size(), 2u);
  EXPECT_EQ(store.map().at("trk_1"), second);
  EXPECT_EQ(store.map().at("trk_2"), first);

  store.setMap({});
  EXPECT_TRUE(store.map().empty());
  EXPECT_EQ(changed.count(), 4);
}

TEST(LivePaths, EachDetachedProjectHasItsOwnStore) {
  const EditProjectContext first = makeDetachedEditContext();
  const EditProjectContext second = makeDetachedEditContext();
  ASSERT_TRUE(first.livePaths && second.livePaths);
  first.livePaths->setPath("trk_1", TALVENPath());
  EXPECT_TRUE(second.livePaths->map().empty());
  EXPECT_EQ(EditProjectContext(first).livePaths, first.livePaths);  // copies share it
}

}  // namespace live_paths_test
