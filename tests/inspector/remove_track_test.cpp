/*
 * Presses the inspector's remove button against real files in the scratch folder, then compares
 * the project, the sync count and the disk with a table of cases. The cases differ in whether the
 * audio file exists and whether a second track names it.
 */
#include "inspector_fixture.h"
#include "support/float_wav.h"
#include "support/test_env.h"

#include <QFile>
#include <QFileInfo>
#include <QPushButton>

namespace remove_track_test {

// One press removes the selected track (no question), renumbers the objects,
// empties the selection and asks for one scene sync; its file goes the way the
// project's delete decides.
TEST(InspectorRemove, RemovesTheTrackAndDecidesTheFile) {
  struct Case {
    const char* what;
    bool writeFile;
    bool splitTwin;
    bool fileStays;
    bool trashed;
  };
  const Case cases[] = {
      {"unique file of a user folder", true, false, false, true},
      {"file shared with a split twin", true, true, true, false},
      {"file already missing", false, false, false, false},
  };
  const QString root = testenv::scratchRoot();
  const QString folder = root + "/Music/Inspector Project";
  const QString audio = folder + "/tracks/gone.wav";
  // The freedesktop.org trash layout keeps trashed files in Trash/files under the data home.
  const QString trashCopy = root + "/data/Trash/files/gone.wav";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share both paths. The split twin case leaves gone.wav in place, which would spoil
    // the missing file case, and the first case leaves a trash copy, which would fail the second.
    QFile::remove(audio);
    QFile::remove(trashCopy);
    if (c.writeFile) testenv::writeFloatWav(audio.toStdString(), {std::vector<float>(4800, 0.25f)});
    EditTracks tracks{makeTrack("o1", "a", "spatial_object"), makeTrack("o2", "b", "spatial_object"),
                      makeTrack("o3", "c", "spatial_object"), makeTrack("o4", "d", "spatial_object")};
    tracks[1].filename = "gone.wav";
    if (c.splitTwin) {
      // A stage track takes no object number, so the expected numbers stay the same in every case.
      EditTrack twin = makeTrack("o2b", "b 2", "stage");
      twin.filename = "gone.wav";
      tracks.push_back(twin);
    }
    InspectorFixture f(tracks, folder);
    f.project.p().renumberObjects();
    f.project.p().setSelectedID("o2");
    f.open("o2");
    QTest::mouseClick(f.find<QPushButton>("removeTrack"), Qt::LeftButton);
    EXPECT_FALSE(f.project.p().trackIndex("o2").has_value());
    EXPECT_FALSE(f.project.p().selectedID().has_value());
    std::vector<int64_t> numbers;
    for (const EditTrack& t : f.project.p().tracks())
      if (t.type == "spatial_object") numbers.push_back(t.number);
    // Without o2, o3 moves from 3 to 2 and o4 from 4 to 3.
    EXPECT_EQ(numbers, (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(f.sceneSyncs, 1);
    EXPECT_EQ(QFileInfo::exists(audio), c.fileStays);
    EXPECT_EQ(QFileInfo::exists(trashCopy), c.trashed);
  }
}

}  // namespace remove_track_test
