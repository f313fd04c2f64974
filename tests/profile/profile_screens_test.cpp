// Renders the profile sheet into scripts/screens.sh's folder: every tab of a
// furnished project (profile-<tab>.png), the physics tab without a world
// (profile-physics-noworld.png), and the same in German (…-de.png).
#include "analysis/file_loudness.h"
#include "core/scan_track.h"
#include "mixer/world_nodes.h"
#include "profile/profile_fixture.h"
#include "tlvd/cover_image.h"

#include <QDir>
#include <QPainter>
#include "support/test_env.h"

namespace profile_screens_test {
namespace {

// TALVEN_SCREENS_DIR, when set, takes precedence over build/screens. The folder is created here
// because QImage::save() does not make missing folders.
QString screensDir() {
  const QString dir = qEnvironmentVariableIsSet("TALVEN_SCREENS_DIR") ? qEnvironmentVariable("TALVEN_SCREENS_DIR")
                                                                      : QString::fromStdString(testenv::sourceFile("build/screens"));
  QDir().mkpath(dir);
  return dir;
}

struct ScreensFixture : ProfileFixture {
  // grab() renders the widget into a pixmap, so no window has to be on screen. A failed ASSERT
  // returns from this helper and not from the test, so the remaining pictures are still attempted.
  void save(const QString& name) {
    const QImage image = view->grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(screensDir() + QLatin1Char('/') + name + QStringLiteral(".png"))) << name.toStdString();
  }

  // Files are written first, then the project fields that name them are set: floor.png comes from
  // copyFloorImage(), and tone.wav goes straight into the project's tracks folder. A failed ASSERT
  // leaves the function early, with the fields unset.
  void furnish() {
    const std::string pictures = testenv::scratchFolder("profile-screens");
    QImage art(400, 400, QImage::Format_RGB32);
    QPainter painter(&art);
    painter.fillRect(art.rect(), QColor(40, 20, 90));
    painter.setBrush(QColor(90, 220, 220));
    painter.drawEllipse(QPoint(200, 200), 120, 120);
    // Painting has to end before the image is saved, as the painter holds it until then.
    painter.end();
    ASSERT_TRUE(art.save(QString::fromStdString(pictures + "/art.png")));
    ASSERT_TRUE(installCoverImage(pictures + "/art.png", folder.toStdString(), "Night Drive", "Ada"));
    ASSERT_EQ(copyFloorImage(pictures + "/art.png", folder.toStdString()), "floor.png");
    testenv::run("sox -n -r 48000 -c 1 '" + folder.toStdString() + "/tracks/tone.wav' synth 3 sine 440 gain -14");

    edit->setTitle("Night Drive");
    edit->setAuthor("Ada Example");
    edit->setCategory("Electronic");
    edit->setIsrc("DE-ABC-26-00001");
    edit->setDesc("An object-based mix for a 7.1.4 room.");
    edit->setCoverStamp(1);
    edit->setMeta({{"album", "Night Drive"}, {"year", "2026"}, {"genre", "Ambient"}, {"mood", "calm"}});
    edit->setWorldShape("box");
    edit->setWorldFloorFile("floor.png");
    edit->setWorldPhysics("music");
    EditTrack tone;
    tone.id = "t1";
    tone.filename = "tone.wav";
    edit->setTracks({tone});
  }
};

}  // namespace

TEST_F(ScreensFixture, EveryTabInEnglishAndGerman) {
  scanProjectLoudness.fill(projectLoudnessScan);
  for (const char* language : {"en", "de"}) {
    SCOPED_TRACE(language);
    TALVENLang::shared().setLanguage(QLatin1String(language));
    const QString suffix = QLatin1String(language) == QLatin1String("en") ? QString() : QStringLiteral("-de");
    build();
    // Has to come before furnish(), which gives the project its box-shaped world.
    tab(5);
    save(QStringLiteral("profile-physics-noworld") + suffix);
    furnish();
    for (int position = 1; position <= 6; ++position) {
      tab(position);
      // Events are processed until the scan's progress is back at zero or below; a picture taken
      // earlier could show it half done.
      if (position == 6) {
        view->startLoudnessScan();
        ASSERT_TRUE(testenv::processEventsUntil([&] { return view->scanProgress() <= 0; }, 60000));
      }
      save(QStringLiteral("profile-") + view->tab() + suffix);
    }
  }
  // The scan hook and the language outlive this test, so both are reset for tests that run later
  // in the same process.
  scanProjectLoudness.clear();
  TALVENLang::shared().setLanguage(QStringLiteral("system"));
}

}  // namespace profile_screens_test
