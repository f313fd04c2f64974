// The player's stereo lift as the root wires it: a 44.1 kHz stereo file
// becomes a cached scene of five objects on the 48 kHz stems of the lift.
#include "core/player_cache_size.h"
#include "player/player_import_cache.h"
#include "studio/wiring.h"
#include "support/float_wav.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace lift_wiring_test {

TEST(LiftWiring, TheStereoLiftCachesASceneOfTheFiveStems) {
  wireLiftScene();
  const std::string path = testenv::scratchFolder("lift_wiring") + "/Tune.wav";
  std::vector<std::vector<float>> planes(2, std::vector<float>(22050));
  for (size_t i = 0; i < planes[0].size(); ++i) {
    planes[0][i] = 0.4f * std::sin(static_cast<float>(i) * 0.03f);
    planes[1][i] = 0.2f * std::sin(static_cast<float>(i) * 0.07f);
  }
  testenv::writeFloatWav(path, planes, 44100);
  const QString source = QString::fromStdString(path);
  const auto entry = liftStereoToPlayerCache(source);
  ASSERT_TRUE(entry);
  EXPECT_TRUE(isLiftInPlayerCache(source));
  EXPECT_EQ(readPlayerInfo(*entry), (TALVENPlayerInfo{5, 0, 0}));
  EXPECT_FALSE(QFileInfo::exists(*entry + QStringLiteral("/_stems")));
  const QStringList tracks = QDir(*entry + QStringLiteral("/tracks")).entryList(QDir::Files, QDir::Name);
  // The player names each track after its object, which the lift names by its role.
  EXPECT_EQ(tracks, (QStringList{"lrms.l.wav", "lrms.mid.wav", "lrms.r.wav", "lrms.side.l.wav", "lrms.side.r.wav"}));
  for (const QString& track : tracks)
    EXPECT_EQ(testenv::commandOutput("soxi -r '" + (*entry + "/tracks/" + track).toStdString() + "'"), "48000\n");
  removeLiftFromPlayerCache(source);
}

}  // namespace lift_wiring_test
