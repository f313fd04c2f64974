// The brand tab: logos imported from pictures ImageMagick made, judged by
// identify and pngcheck; unreadable and oversized pictures; clearing; the texts.
#include "prefs/brand_logo.h"
#include "prefs_view_fixture.h"
#include "support/allocation_counter.h"
#include "support/log_capture.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace brand_tab_test {
namespace {

// Zero-based tab index: Brand is the last of the seven tabs, after General, Appearance, Defaults,
// Audio, MIDI and DJ.
constexpr int kBrandTab = 6;

// The logo is a file of its own beside the settings, so the base fixture's removal of the settings
// file does not cover it. This fixture removes it on both sides of every test.
struct BrandTabTest : PrefsViewFixture {
  void SetUp() override {
    ASSERT_TRUE(testenv::toolInstalled("convert"));
    ASSERT_TRUE(testenv::toolInstalled("identify"));
    ASSERT_TRUE(testenv::toolInstalled("pngcheck"));
    // Has to come before the base SetUp, which builds the view: a logo left on disk could
    // otherwise show up in a tab that is expected to start empty.
    QFile::remove(brandLogoPath());
    PrefsViewFixture::SetUp();
    showTab(kBrandTab);
  }
  void TearDown() override {
    // The view goes first, so it is not alive when its logo file disappears.
    PrefsViewFixture::TearDown();
    QFile::remove(brandLogoPath());
  }

  // ImageMagick takes the output format from the extension of the name, so the same arguments give
  // a PNG or a JPEG.
  static std::string picture(const std::string& name, const std::string& convertArguments) {
    const std::string path = testenv::scratchFolder("brand") + "/" + name;
    testenv::commandOutput("convert " + convertArguments + " '" + path + "'");
    return path;
  }
  // The answer is queued before the click, because the click opens the scripted panel, which takes
  // it.
  void pick(const std::string& path) {
    dialogs.fileAnswers.push_back(QString::fromStdString(path));
    QTest::mouseClick(find<QPushButton>("prefs_brand_pick"), Qt::LeftButton);
    settle();
  }
  // Asks identify rather than Qt, so the size does not rest on the library that the application
  // itself uses. The format adds no newline, which lets callers compare with "512 256" directly.
  static std::string logoSize() { return testenv::commandOutput("identify -format '%w %h' '" + brandLogoPath().toStdString() + "'"); }
  // The preview's centre pixel.
  QColor previewCentre() {
    // Grabs the label as drawn, so the colour is what a user sees, not what the logo file holds.
    auto* preview = find<QLabel>("brandLogoPreview");
    return preview->grab().toImage().pixelColor(preview->width() / 2, preview->height() / 2);
  }
};

}  // namespace

// The longer side shrinks to 512 and the other follows in proportion: 2000 × 1000 gives 512 × 256,
// and 1000 × 600 gives 307.2, stored as 307. Pictures within the limit keep their size, including
// the one exactly 512 high.
TEST_F(BrandTabTest, PicturesBecomeAnRgbaPngOfAtMost512Pixels) {
  const struct {
    const char* name;
    const char* source;
    const char* size;
  } cases[] = {
      {"wide.png", "-size 2000x1000 gradient:red-blue", "512 256"},
      {"photo.jpg", "-size 1000x600 plasma:fractal", "512 307"},
      {"small.png", "-size 300x200 xc:orange", "300 200"},
      {"edge.png", "-size 400x512 xc:teal", "400 512"},
      // Larger than Qt's default image allocation limit, well inside the side limit.
      {"large.png", "-size 8000x6000 -depth 8 xc:teal", "512 384"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, a failed import could pass on the logo of the case before.
    QFile::remove(brandLogoPath());
    LogCapture log;
    pick(picture(c.name, c.source));
    EXPECT_TRUE(prefs->brandLogo());
    EXPECT_EQ(jq(".brand_logo"), "true");
    EXPECT_EQ(logoSize(), c.size);
    const std::string check = testenv::commandOutput("pngcheck -v '" + brandLogoPath().toStdString() + "'");
    // A JPEG has no alpha channel, yet its logo must have one too: the stored format does not
    // depend on the source.
    EXPECT_NE(check.find("32-bit RGB+alpha"), std::string::npos) << check;
    const QString size = QString::fromLatin1(c.size).replace(' ', 'x');
    // Whole kilobytes, rounded down: 2,047 bytes are logged as 1 KB.
    const qint64 kb = QFileInfo(brandLogoPath()).size() / 1024;
    const std::string line = "Brand: Logo gespeichert, " + size.toStdString() + ", " + std::to_string(kb) + " KB";
    const auto lines = log.lines();
    // Compares only the end of each line, so whatever the log puts in front does not matter.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.ends_with(line); })) << line;
    EXPECT_TRUE(find<QPushButton>("prefs_brand_clear")->isEnabled());
  }
}

// A photo stored on its side with an Exif orientation (as phones store
// portraits) becomes a logo of the picture as shown, not squashed.
TEST_F(BrandTabTest, AnExifRotatedPhotoKeepsItsShape) {
  ASSERT_TRUE(testenv::toolInstalled("exiftool"));
  // Stored 300 × 200, red left and blue right; Orientation 6 shows it turned a
  // quarter clockwise: 200 × 300, red on top.
  const std::string photo = picture("turned.jpg", "-size 150x200 xc:red -size 150x200 xc:blue +append");
  // Changes only the tag; the stored pixels stay 300 × 200. With -n the value is the bare number
  // 6.
  testenv::commandOutput("exiftool -q -overwrite_original -n -Orientation=6 '" + photo + "'");
  // Without the tag the rest would merely test an ordinary landscape photo.
  ASSERT_EQ(testenv::commandOutput("exiftool -s -s -s -n -Orientation '" + photo + "'"), "6\n");
  pick(photo);
  EXPECT_EQ(logoSize(), "200 300");
  const QImage logo(brandLogoPath());
  // The colours meet at y = 150, so 40 and 260 lie well inside each half. JPEG is lossy, hence a
  // threshold and not an exact colour.
  EXPECT_GT(logo.pixelColor(100, 40).red(), 200);
  EXPECT_GT(logo.pixelColor(100, 260).blue(), 200);
}

TEST_F(BrandTabTest, AnUnreadablePictureKeepsTheOlderLogo) {
  pick(picture("good.png", "-size 64x64 xc:red"));
  const QByteArray logo = bytesOf(brandLogoPath());
  const QColor shown = previewCentre();
  EXPECT_EQ(shown, QColor(Qt::red));

  const std::string broken = testenv::scratchFolder("brand") + "/broken.png";
  QFile file(QString::fromStdString(broken));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The signature is a genuine PNG one, so the file is recognisable as PNG but has no valid chunk
  // after it.
  file.write("\x89PNG\r\n\x1a\nnot a picture at all");
  file.close();
  LogCapture log;
  pick(broken);
  const auto lines = log.lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.ends_with("Brand: broken.png nicht lesbar"); }));
  // A failed import switches the setting off, yet the older file and its preview stay as they
  // were.
  EXPECT_FALSE(prefs->brandLogo());
  EXPECT_EQ(jq(".brand_logo"), "false");
  EXPECT_EQ(bytesOf(brandLogoPath()), logo);
  EXPECT_EQ(previewCentre(), shown);
}

TEST_F(BrandTabTest, AHugePictureIsRefusedBeforeItIsDecoded) {
  // A valid PNG header announcing 30,000 × 30,000 pixels.
  const std::string path = testenv::scratchFolder("brand") + "/huge.png";
  // The chunks carry correct checksums, so the announced size can be read from the header. Decoded
  // at four bytes a pixel, the picture would need 3.6 GB, while the file itself is tiny.
  ASSERT_EQ(testenv::runPython("import struct, zlib\n"
                               "def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))\n"
                               "h = struct.pack('>IIBBBBB', 30000, 30000, 8, 6, 0, 0, 0)\n"
                               "open('" + path + "', 'wb').write(b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', h) + "
                               "chunk(b'IDAT', zlib.compress(b'\\0' * 64)) + chunk(b'IEND', b''))\n"),
            0);
  LogCapture log;
  testalloc::startRecording();
  // Called directly instead of through the tab, so the recording is not mixed with clicks and
  // redraws.
  EXPECT_FALSE(importBrandLogo(QString::fromStdString(path)));
  if (testalloc::available) {
    // The limit is 64 MiB for a single request, far below the full picture's 3.6 GB.
    EXPECT_LT(testalloc::largestRequest(), size_t(64) << 20);
  }
  const auto lines = log.lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.ends_with("Brand: huge.png nicht lesbar"); }));
  EXPECT_FALSE(QFileInfo::exists(brandLogoPath()));
}

TEST_F(BrandTabTest, ClearingRemovesTheLogoAndShowsThePlaceholder) {
  auto* clear = find<QPushButton>("prefs_brand_clear");
  EXPECT_FALSE(clear->isEnabled());
  // Taken before the first pick, as the reference for the preview after clearing.
  const QColor placeholder = previewCentre();
  pick(picture("blue.png", "-size 100x100 xc:blue"));
  // A disabled button would swallow the click below, so the test stops here.
  ASSERT_TRUE(clear->isEnabled());
  EXPECT_EQ(previewCentre(), QColor(Qt::blue));
  LogCapture log;
  QTest::mouseClick(clear, Qt::LeftButton);
  settle();
  EXPECT_FALSE(clear->isEnabled());
  EXPECT_FALSE(QFileInfo::exists(brandLogoPath()));
  EXPECT_EQ(jq(".brand_logo"), "false");
  EXPECT_EQ(previewCentre(), placeholder);
  const auto lines = log.lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.ends_with("Brand: Logo entfernt"); }));
}

TEST_F(BrandTabTest, ACancelledPanelChangesNothing) {
  pick(picture("keep.png", "-size 50x50 xc:green"));
  // Read after the first import, so that the cancelled panel is the only thing that could change
  // it.
  const QByteArray settings = bytesOf(TALVENPrefs::fileURL());
  dialogs.fileAnswers.push_back(std::nullopt);
  QTest::mouseClick(find<QPushButton>("prefs_brand_pick"), Qt::LeftButton);
  EXPECT_TRUE(prefs->brandLogo());
  EXPECT_EQ(bytesOf(TALVENPrefs::fileURL()), settings);
  // The first panel belongs to the import above, the second to the cancelled click. The count is
  // asserted because the next line indexes the list.
  ASSERT_EQ(dialogs.openPanelsShown.size(), 2u);
  EXPECT_EQ(dialogs.openPanelsShown[1].nameFilters.first(), "*.png");
}

TEST_F(BrandTabTest, TheBrandTextsAreSavedAtEveryEdit) {
  const struct {
    const char* field;
    const char* key;
  } fields[] = {{"prefs_brand_name", ".brand_name"}, {"prefs_brand_web", ".brand_web"}, {"prefs_brand_mail", ".brand_mail"}};
  for (const auto& f : fields) {
    SCOPED_TRACE(f.field);
    auto* field = find<QLineEdit>(f.field);
    field->setFocus();
    // Neither Return nor a change of focus follows, so the value can only come from the keystrokes
    // themselves.
    QTest::keyClicks(field, "ab");
    EXPECT_EQ(jq(f.key), "\"ab\"");
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(jq(f.key), "\"a\"");
  }
}

}  // namespace brand_tab_test
