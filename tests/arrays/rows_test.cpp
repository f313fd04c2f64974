// The import rows of a recording: one object per capsule channel at its turned
// position, named after the array and the capsule's direction, with the peak
// envelope of its file; and the ZM-1 import's own rows, radius and probe.
#include "array_fixture.h"

#include "arrays/zylia.h"
#include "project/peaks.h"
#include "support/log_capture.h"
#include "support/strings_bundle.h"

#include <QRegularExpression>
#include <QSet>

#include <fstream>

namespace rows_test {

namespace {

using arraytest::q;

// Checks that placementRows pairs file i with capsule i and stops when either runs out. Positions
// are held against capsulePositions or the ZM-1 import's positions for the same turn and radius,
// so the geometry itself is not worked out again here. The general import fills in peaks from the
// files; the ZM-1 import leaves them empty. Labels show the untouched direction in whole degrees,
// while the turn acts on the position alone.
void expectCapsuleRow(const TLVADMClass& row, const TALVENPosition& at) {
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^adm_[0-9a-f]{8}$")).match(q(row.id)).hasMatch()) << row.id;
  // Exact equality: the row has to carry the very floats that the position call returns.
  EXPECT_EQ((TALVENPosition{row.x, row.y, row.z}), at);
  // Guards the index below. A failed ASSERT leaves only this helper, so the calling test goes on
  // with its next row.
  ASSERT_EQ(row.trajectory.size(), 1u);
  EXPECT_EQ(row.trajectory[0], (TALVENNeutralKey{0, at.x, at.y, at.z, 0}));
  EXPECT_EQ(row.kind, "object");
  EXPECT_EQ(row.category, "Ambience");
  EXPECT_FALSE(row.features);
  EXPECT_FALSE(row.excluded);
}

}  // namespace

TEST(ArrayRows, OneObjectPerCapsuleChannelWithItsPeaks) {
  testenv::BundleLanguage english(QStringLiteral("en"));
  const std::string folder = testenv::scratchFolder("array_rows");
  QStringList files;
  // Each file gets its own level, 0.1 to 0.5, so that peaks taken from the wrong file would
  // differ.
  for (int i = 1; i <= 5; ++i) files << q(arraytest::monoWav(folder + "/ch_" + std::to_string(i) + ".wav", 0.3, 0.1f * float(i)));

  const TALVENMicArray& zm1 = TALVENMicArray::builtIns()[0];
  LogCapture log;
  const std::vector<TLVADMClass> rows =
      TALVENMicArray::placementRows(zm1, zm1.rowLabel(), files.mid(0, 3), 0, 0, 0, 2);
  ASSERT_EQ(rows.size(), 3u);
  // Capsules are numbered from 1, followed by azimuth and elevation.
  EXPECT_EQ(rows[1].name, "ZM-1 / ZM-1S #2  0° / 48°");
  const std::vector<TALVENPosition> at = TALVENMicArray::capsulePositions(zm1, 0, 0, 0, 2);
  QSet<QString> ids;
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    expectCapsuleRow(rows[i], at[i]);
    EXPECT_EQ(rows[i].url, files[qsizetype(i)].toStdString());
    EXPECT_EQ(rows[i].peaks, computePeaks(rows[i].url, 50));
    // 0.3 seconds at 50 peaks per second make 15.
    EXPECT_EQ(rows[i].peaks.size(), 15u);
    ids << q(rows[i].id);
  }
  // The set drops repeats, so three entries mean that the three ids differ.
  EXPECT_EQ(ids.size(), 3);
  EXPECT_TRUE(log.has(TALVENLogLevel::info,
                      "TALVENArray: 3 Kapseln positioniert (zylia_zm1, exact), Radius 2.0 m, Drehung 0.0/0.0/0.0"));

  // A vendor-less array's name is looked up; files beyond its capsules get no row.
  const TALVENMicArray& tetra = TALVENMicArray::builtIns()[1];
  const std::vector<TLVADMClass> tetraRows =
      TALVENMicArray::placementRows(tetra, tetra.rowLabel(), files, 90, -12.5, 0.25, 1.5);
  // Five files meet four capsules, so the fifth file is left over.
  ASSERT_EQ(tetraRows.size(), 4u);
  // The yaw of 90 does not show in the label, and the elevation 35.26 is rounded to 35.
  EXPECT_EQ(tetraRows[3].name, "Tetrahedral A-format #4  -135° / 35°");
  // Numbers in the log keep at least one decimal and more where needed: 90.0 but 0.25.
  EXPECT_TRUE(log.has(TALVENLogLevel::info, "TALVENArray: 4 Kapseln positioniert (aformat_tetra, exact), Radius 1.5 m, "
                                            "Drehung 90.0/-12.5/0.25"));
  // An estimated array is named by its spiral directions.
  const std::vector<TLVADMClass> spiralRows =
      TALVENMicArray::placementRows(TALVENMicArray::builtIns()[2], "Spatial Mic", files.mid(0, 2), 0, 0, 0, 1);
  // The second azimuth 137.5078 rounds to 138. The elevation is that of an eight-capsule spiral:
  // asin(1 - 2/7) = 45.6, rounded to 46.
  EXPECT_EQ(spiralRows[1].name, "Spatial Mic #2  138° / 46°");
}

TEST(ArrayRows, TheZM1ImportNamesByTheTableAndSkipsTheTwentiethFile) {
  QStringList files;
  // The paths are only names, since this import gives rows without peaks.
  for (int i = 1; i <= 20; ++i) files << QStringLiteral("/rec/zm1_%1.wav").arg(i);
  LogCapture log;
  const std::vector<TLVADMClass> rows = TALVENZylia::placementRows(files, -12.5, 30, 0, 5);
  ASSERT_EQ(rows.size(), 19u);
  EXPECT_EQ(rows[0].name, "ZM-1 #1  0° / 90°");
  EXPECT_EQ(rows[16].name, "ZM-1 #17  -180° / -48°");  // the table's angles, whatever the turn
  const std::vector<TALVENPosition> at = TALVENZylia::positions(-12.5, 30, 0, 5);
  QSet<QString> ids;
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    expectCapsuleRow(rows[i], at[i]);
    EXPECT_EQ(rows[i].url, files[qsizetype(i)].toStdString());
    EXPECT_TRUE(rows[i].peaks.empty());
    ids << q(rows[i].id);
  }
  EXPECT_EQ(ids.size(), 19);
  EXPECT_TRUE(log.has(TALVENLogLevel::info, "TALVENZylia: 19 Kapseln positioniert, Radius 5.0 m, Drehung -12.5/30.0/0.0"));
  // Fewer files than capsules are fine: the remaining capsules get no row.
  EXPECT_EQ(TALVENZylia::placementRows(files.mid(0, 5), 0, 0, 0, 1).size(), 5u);
}

TEST(ArrayRows, ZM1RadiusAndChannelProbe) {
  // The last argument is a percentage. Without a world it scales a fixed 5 m and the 12 is
  // ignored, so 10 gives 0.5; with one it scales the second argument, so 8 at 50 gives 4.
  EXPECT_EQ(TALVENZylia::sphereRadius(QString(), 12, 100), 5);  // no world: 5 m
  EXPECT_EQ(TALVENZylia::sphereRadius(QString(), 12, 10), 0.5);
  EXPECT_EQ(TALVENZylia::sphereRadius(QStringLiteral("sphere"), 8, 50), 4);
  EXPECT_EQ(TALVENZylia::sphereRadius(QStringLiteral("box"), 12, 50), 6);

  const std::string folder = testenv::scratchFolder("array_probe");
  EXPECT_EQ(TALVENZylia::channelCount(q(arraytest::monoWav(folder + "/mono.wav", 0.05))), 1);
  EXPECT_EQ(TALVENZylia::channelCount(q(arraytest::monoWav(folder + "/stereo.wav", 0.05, 0.5f, 2))), 2);
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // probe opens the file.
  std::ofstream(folder + "/text.wav") << "not audio";
  // A file that is no audio and one that is missing both give 0 instead of an error.
  EXPECT_EQ(TALVENZylia::channelCount(q(folder + "/text.wav")), 0);
  EXPECT_EQ(TALVENZylia::channelCount(q(folder + "/missing.wav")), 0);
}

}  // namespace rows_test
