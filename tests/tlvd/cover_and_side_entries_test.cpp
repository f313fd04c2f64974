// Cover images (size, centred crop and tags judged by exiftool), the cover
// picker shown offscreen, and the side entries a player reads from a package.
#include "support/log_capture.h"
#include "tlvd/cover_image.h"
#include "tlvd/cover_pick_dialog.h"
#include "tlvd/side_entries.h"
#include "tlvd/stored_zip.h"
#include "tlvd_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QTimer>

namespace cover_and_side_entries_test {

using namespace tlvdtest;

namespace {

// 1920 × 1080: red bands left and right of a green centred square.
std::string widePicture(const std::string& path) {
  QImage image(1920, 1080, QImage::Format_RGB32);
  image.fill(Qt::red);
  // The square starts at (1920 - 1080) / 2 = 420 and ends before 1500, so a centred crop sees no
  // red and a shifted one does. The temporary painter is gone at the end of the statement, before
  // the image is saved.
  QPainter(&image).fillRect(420, 0, 1080, 1080, Qt::green);
  EXPECT_TRUE(image.save(QString::fromStdString(path)));
  return path;
}

// Doubling -s makes exiftool print plain "Name: value" lines without padding. Splitting at the
// first colon followed by a space keeps values with colons of their own, such as dates, whole. A
// tag the file lacks prints no line and so gets no key, which the count checks below rely on.
std::map<std::string, std::string> exifTags(const std::string& file) {
  std::map<std::string, std::string> tags;
  std::istringstream lines(testenv::commandOutput(
      "exiftool -s -s -Software -ModifyDate -ImageDescription -Artist -Copyright -UserComment -ImageWidth "
      "-ImageHeight -JPEGQualityEstimate " +
      quoted(file)));
  for (std::string line; std::getline(lines, line);) {
    const size_t colon = line.find(": ");
    if (colon != std::string::npos) tags[line.substr(0, colon)] = line.substr(colon + 2);
  }
  return tags;
}

}  // namespace

TEST(CoverImage, InstallsA600SquareJPEGWithItsTags) {
  ASSERT_TRUE(testenv::toolInstalled("exiftool"));
  const std::string folder = freshFolder("cover-install");
  // An earlier cover in another format: installing has to replace it, not leave two covers side by
  // side.
  writeFile(folder + "/cover.png", std::string("old"));
  LogCapture log;
  ASSERT_TRUE(installCoverImage(widePicture(folder + "/../wide.png"), folder, "Night Drive", "Ana Lind"));
  EXPECT_EQ(findCoverImage(folder), folder + "/cover.jpg");
  EXPECT_FALSE(fs::exists(folder + "/cover.png"));
  EXPECT_TRUE(log.contains("Cover: 1920x1080 -> 600x600, " + std::to_string(fs::file_size(folder + "/cover.jpg") / 1024) +
                           " KB"));

  const QImage cover(QString::fromStdString(folder + "/cover.jpg"));
  ASSERT_EQ(cover.size(), QSize(600, 600));
  // The four corners are where a crop that is off centre would show red first. The colour bounds
  // are loose because JPEG does not keep pure green exactly.
  for (const QPoint& p : {QPoint(0, 0), QPoint(599, 0), QPoint(0, 599), QPoint(599, 599), QPoint(300, 300)}) {
    const QColor c = cover.pixelColor(p);
    EXPECT_LT(c.red(), 30) << p.x() << "," << p.y();  // the red bands were cut away
    EXPECT_GT(c.green(), 225);
  }
  auto tags = exifTags(folder + "/cover.jpg");
  EXPECT_EQ(tags["ImageWidth"], "600");
  EXPECT_EQ(tags["ImageHeight"], "600");
  EXPECT_EQ(tags["JPEGQualityEstimate"], "80");
  EXPECT_EQ(tags["Software"], "talven Studio");
  EXPECT_EQ(tags["ImageDescription"], "Night Drive");
  EXPECT_EQ(tags["Artist"], "Ana Lind");
  EXPECT_EQ(tags["Copyright"], "Ana Lind");
  EXPECT_EQ(tags["UserComment"], "TLV spatial audio package");
  // The form yyyy:MM:dd HH:mm:ss has 19 characters.
  EXPECT_EQ(tags["ModifyDate"].size(), 19u);
  EXPECT_EQ(QDateTime::fromString(QString::fromStdString(tags["ModifyDate"]), QStringLiteral("yyyy:MM:dd HH:mm:ss"))
                .secsTo(QDateTime::currentDateTime()) < 120,
            true);

  // Installing again over the first cover with empty title and author must leave those tags out
  // altogether, not write them empty. The map is filled anew and asked with count, since indexing
  // would add the missing keys.
  ASSERT_TRUE(installCoverImage(folder + "/../wide.png", folder, "", ""));
  tags = exifTags(folder + "/cover.jpg");
  EXPECT_EQ(tags.count("ImageDescription") + tags.count("Artist") + tags.count("Copyright"), 0u);
  EXPECT_EQ(tags["Software"], "talven Studio");
  EXPECT_EQ(tags["UserComment"], "TLV spatial audio package");
}

// A cover picked inside a folder of the user's: the picked picture and every
// cover it replaces go to the desktop's Trash, none is deleted.
TEST(CoverImage, ReplacedCoversAndThePickedPictureGoToTheTrash) {
  ASSERT_TRUE(testenv::toolInstalled("trash-list"));
  // The Trash outlives a test run, so the folder name carries the current milliseconds. Otherwise
  // entries from an earlier run could satisfy the search below.
  const std::string folder = freshFolder("cover-trash-" + std::to_string(QDateTime::currentMSecsSinceEpoch()));
  // The picked picture is itself one of the covers being replaced, so it has to be read before it
  // is moved away.
  const std::string picked = widePicture(folder + "/cover.png");
  writeFile(folder + "/cover.jpg", std::string("old jpg"));
  writeFile(folder + "/cover.jpeg", std::string("old jpeg"));
  writeFile(folder + "/cover.webp", std::string("old webp"));
  ASSERT_TRUE(installCoverImage(picked, folder, "", ""));
  // The name cover.jpg exists again after the install, now as the new picture. It is therefore
  // checked by its size here and left out of the list of names that must be gone, though its old
  // file must be in the Trash too.
  EXPECT_EQ(QImage(QString::fromStdString(folder + "/cover.jpg")).size(), QSize(600, 600));
  for (const char* gone : {"cover.png", "cover.jpeg", "cover.webp"}) EXPECT_FALSE(fs::exists(folder + "/" + gone)) << gone;
  const std::string trash = testenv::commandOutput("trash-list");
  // The newline in the search text ties the match to the end of a listed path.
  for (const char* name : {"cover.png", "cover.jpg", "cover.jpeg", "cover.webp"})
    EXPECT_NE(trash.find(folder + "/" + name + "\n"), std::string::npos) << name << " in\n" << trash;
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "only the new cover";
}

TEST(CoverImage, FindRemoveAndUnreadableSource) {
  const std::string folder = freshFolder("cover-find");
  EXPECT_FALSE(findCoverImage(folder));
  writeFile(folder + "/cover.webp", std::string("w"));
  writeFile(folder + "/cover.jpeg", std::string("j"));
  // The webp file was written first, yet the jpeg wins: the choice follows the file type and not
  // the order of creation.
  EXPECT_EQ(findCoverImage(folder), folder + "/cover.jpeg");

  writeFile(folder + "/../not-a-picture.png", std::string("nope"));
  LogCapture log;
  // A source that cannot be decoded has to fail before any existing cover is touched, so both old
  // files keep their content.
  EXPECT_FALSE(installCoverImage(folder + "/../not-a-picture.png", folder, "t", "a"));
  EXPECT_TRUE(log.contains("cover_err_read"));
  EXPECT_EQ(readFile(folder + "/cover.jpeg"), "j");
  EXPECT_EQ(readFile(folder + "/cover.webp"), "w");

  removeCoverImages(folder);
  EXPECT_FALSE(findCoverImage(folder));
  // A missing folder is accepted quietly; an exception here would fail the test.
  removeCoverImages(folder + "/missing");
}

TEST(CoverImage, PickerInstallsTheChosenPicture) {
  const std::string folder = freshFolder("cover-pick");
  const std::string picture = widePicture(folder + "/../pick.png");
  // Rejecting comes first because the folder is not emptied between the passes: after an accepted
  // pass cover.jpg would exist and the check for its absence would fail.
  for (const bool accept : {false, true}) {
    SCOPED_TRACE(accept);
    QString title;
    // The pick call blocks in its modal dialog. The timer is queued beforehand and fires from the
    // dialog's own event loop, where the dialog can be found as the active modal widget and
    // closed.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<CoverPickDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      title = dialog->windowTitle();
      EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
      EXPECT_TRUE(dialog->nameFilters().constFirst().contains(QStringLiteral("*.png")));
      if (!accept) return dialog->reject();
      dialog->selectFile(QString::fromStdString(picture));
      // QFileDialog declares accept as protected while QDialog has it public. The call through the
      // base is virtual and still runs the file dialog's own version.
      static_cast<QDialog*>(dialog)->accept();  // as the Open button does
    });
    EXPECT_EQ(pickCoverImage(folder, "T", "A"), accept);
    EXPECT_EQ(title, QStringLiteral("cover_pick_msg"));
    EXPECT_EQ(fs::exists(folder + "/cover.jpg"), accept);
  }
}

TEST(SideEntries, EntriesAndCoversFromBothForms) {
  const std::string folder = freshFolder("side-cover");
  // The candidate covers differ in size, 8 by 8 against 4 by 4, so the size of the loaded image
  // tells which file was chosen.
  QImage png(8, 8, QImage::Format_RGB32);
  png.fill(Qt::blue);
  png.save(QString::fromStdString(folder + "/cover.png"));
  QImage jpg(4, 4, QImage::Format_RGB32);
  jpg.fill(Qt::white);
  fs::create_directories(folder + "/assets");
  jpg.save(QString::fromStdString(folder + "/assets/cover.jpg"), "JPEG");
  writeFile(folder + "/cover.jpg", std::string("not an image"));
  writeFile(folder + "/manifest.json", std::string("{\"audio\":{\"codec\":\"opus\"}}"));
  std::vector<TLVZipEntry> entries;
  for (const char* name : {"manifest.json", "cover.jpg", "cover.png", "assets/cover.jpg"})
    entries.push_back(TLVZipEntry::fromFile(name, folder + "/" + name));
  ASSERT_TRUE(writeStoredZip(entries, folder + "/../side.tlvd"));

  // The same content is read as a folder, as a folder with a trailing slash and as an archive, and
  // each form must give the same answers.
  for (const std::string& url : {folder, folder + "/", folder + "/../side.tlvd"}) {
    SCOPED_TRACE(url);
    const auto bytes = readDeliveryEntry(url, "manifest.json");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "{\"audio\":{\"codec\":\"opus\"}}");
    EXPECT_FALSE(readDeliveryEntry(url, "missing.json"));
    const auto cover = loadDeliveryCover(url);  // "cover.jpg" does not decode; "cover.png" wins
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->size(), QSize(8, 8));
    // The duration is cut to whole seconds, not rounded: 65.9 becomes 65, shown as 01:05.
    EXPECT_EQ(deliveryPlayerInfo(url, 65.9), (std::vector<std::string>{"01:05 \u00B7 OPUS"}));
  }
  EXPECT_FALSE(talvenLoadSpatialFromTlvd(folder));
  // This folder holds a cover but no manifest.json, and without one there are no lines, not even
  // the duration.
  EXPECT_TRUE(deliveryPlayerInfo(folder + "/assets", 10).empty());
}

// Each manifest is written to the same folder and turned into display lines for 30.5 seconds,
// shown as 00:30. Missing or unusable members drop their part and leave the rest: a bit rate given
// as the text "96" is left out, and loudness needs its peak to get a line. Numbers are shown with
// one decimal, so -14.24 becomes -14.2.
TEST(SideEntries, PlayerInfoLines) {
  using nlohmann::json;
  struct Case {
    const char* name;
    json manifest;
    std::vector<std::string> lines;
  };
  const std::string dot = " \u00B7 ";
  const std::vector<Case> cases{
      {"album, numeric year, empty genre",
       {{"package", {{"album", "A"}, {"year", 2024}, {"genre", ""}}}},
       {"A" + dot + "2024", "00:30"}},
      {"empty year is still joined", {{"package", {{"album", "A"}, {"year", ""}}}}, {"A" + dot, "00:30"}},
      {"everything",
       {{"package", {{"author", "Ana"}, {"genre", "Ambient"}}},
        {"audio", {{"total_tracks", 12}, {"codec", "opus"}, {"bitrate_kbps", 128}}},
        {"tlv_version", "2.1"},
        {"loudness", {{"lufs", -14.24}, {"tpeak", -1.0}, {"ref", "stereo"}}}},
       {"Ana", "Ambient", "player_info_objects", "00:30" + dot + "OPUS 128k" + dot + "TLV 2.1",
        "-14.2 LUFS" + dot + "TP -1.0 dB (stereo)"}},
      {"loudness without a peak, pcm without a rate",
       {{"audio", {{"codec", "pcm16"}, {"bitrate_kbps", "96"}}}, {"loudness", {{"lufs", -9.0}}}},
       {"00:30" + dot + "PCM16"}},
      {"loudness without a reference", {{"loudness", {{"lufs", -9.0}, {"tpeak", 0.5}}}},
       {"00:30", "-9.0 LUFS" + dot + "TP 0.5 dB"}},
      {"members of other types", {{"package", "x"}, {"audio", 3}}, {"00:30"}},
  };
  const std::string folder = freshFolder("side-info");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(folder + "/manifest.json", c.manifest.dump());
    EXPECT_EQ(deliveryPlayerInfo(folder, 30.5), c.lines);
  }
  // An array is valid JSON but no object, so nothing is shown. Compare the last case above, where
  // an object with members of the wrong type still gives the duration.
  writeFile(folder + "/manifest.json", std::string("[]"));
  EXPECT_TRUE(deliveryPlayerInfo(folder, 30.5).empty());
}

}  // namespace cover_and_side_entries_test
