#include "engine/speaker_rig.h"


#include "core/folders.h"
#include "core/rig_state.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace speaker_rig_test {
namespace {

class SpeakerRigFiles : public testing::Test {
 protected:
  void SetUp() override {
    QDir(talvenStudioFolder()).removeRecursively();
  }

  static QString rigFile(const QString& name) { return SpeakerRig::rigsFolder() + "/" + name; }

  static void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  static QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  static QStringList filesInRigsFolder() {
    return QDir(SpeakerRig::rigsFolder()).entryList(QDir::Files, QDir::Name);
  }

  // A rig file of one speaker per (name, channel) at the origin's front.
  static QByteArray oneSpeakerRig(const char* name, int channel) {
    return QString(R"({"speakers": [{"name": "%1", "channel": %2, "x": 0, "y": 0, "z": 2}]})")
        .arg(QLatin1String(name))
        .arg(channel)
        .toUtf8();
  }
};

}  // namespace

TEST_F(SpeakerRigFiles, FirstStartWritesTheShippedRigsAndChoosesTheFirst) {
  SpeakerRig rig;
  rig.load();
  EXPECT_EQ(filesInRigsFolder(),
            (QStringList{"Studio_One_9.1.6.json", "Studio_Two_7.1.4.json", "active_rig.txt"}));
  EXPECT_EQ(rig.availableRigs(), (QStringList{"Studio_One_9.1.6", "Studio_Two_7.1.4"}));
  EXPECT_EQ(rig.activeRig(), "Studio_One_9.1.6");
  EXPECT_EQ(rig.speakers(), SpeakerRig::builtinRig916());
  EXPECT_EQ(read(rigFile("active_rig.txt")), "Studio_One_9.1.6\nauto");
  // Published program-wide.
  EXPECT_EQ(TALVEN_RIG_SPEAKERS, SpeakerRig::builtinRig916());
  // The shipped files hold the defaults and no filters.
  for (const auto& [name, speakers] : {std::pair{"Studio_One_9.1.6.json", &SpeakerRig::builtinRig916()},
                                       std::pair{"Studio_Two_7.1.4.json", &SpeakerRig::builtinRig714()}}) {
    SCOPED_TRACE(name);
    const std::optional<TALVENRigFile> file = decodeRigFile(read(rigFile(name)).toStdString());
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->speakers, *speakers);
    EXPECT_TRUE(file->filters.empty());
    EXPECT_EQ(file->focus, 2.0f);
    EXPECT_EQ(file->dimDB, -10.0f);
    EXPECT_EQ(file->cutX, 0.0f);
  }
}

TEST_F(SpeakerRigFiles, ShippedRigsNeverOverwriteTheUsersCopy) {
  const QByteArray mine = oneSpeakerRig("Mono", 1);
  write(rigFile("Studio_One_9.1.6.json"), mine);
  SpeakerRig rig;
  rig.load();
  EXPECT_EQ(read(rigFile("Studio_One_9.1.6.json")), mine);
  EXPECT_EQ(rig.speakers(), (TALVENRigSpeakerList{{"Mono", 1, 0, 0, 2}}));
  EXPECT_TRUE(QFile::exists(rigFile("Studio_Two_7.1.4.json")));
}

TEST_F(SpeakerRigFiles, LegacyRigMovesToDefaultOnceAndBecomesTheFallback) {
  write(talvenStudioFolder() + "/rig.json", oneSpeakerRig("Old", 2));
  {
    SpeakerRig rig;
    rig.load();
    EXPECT_FALSE(QFile::exists(talvenStudioFolder() + "/rig.json"));
    EXPECT_EQ(rig.availableRigs().front(), "Default");
    EXPECT_EQ(rig.activeRig(), "Default");
    EXPECT_EQ(rig.speakers(), (TALVENRigSpeakerList{{"Old", 2, 0, 0, 2}}));
  }
  // With a Default already there, a newer legacy file stays where it is.
  write(talvenStudioFolder() + "/rig.json", oneSpeakerRig("Newer", 3));
  SpeakerRig again;
  again.load();
  EXPECT_TRUE(QFile::exists(talvenStudioFolder() + "/rig.json"));
  EXPECT_EQ(again.speakers(), (TALVENRigSpeakerList{{"Old", 2, 0, 0, 2}}));
}

TEST_F(SpeakerRigFiles, ChoiceFileDecidesRigAndMode) {
  struct Case {
    QByteArray text;
    QString rig, mode;
  };
  const Case cases[] = {
      {"Studio_Two_7.1.4\nrig", "Studio_Two_7.1.4", "rig"},
      {"Studio_Two_7.1.4\nrig ", "Studio_Two_7.1.4", "auto"},  // not exactly a mode
      {"Studio_Two_7.1.4", "Studio_Two_7.1.4", "auto"},        // a single line
      {"Gone\nbinaural", "Studio_One_9.1.6", "binaural"},      // not listed: the first rig
      {"\xff\xfe\x00garbage\n\x01", "Studio_One_9.1.6", "auto"},
      {"../Studio_Two_7.1.4\nrig", "Studio_One_9.1.6", "rig"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    SetUp();
    SpeakerRig().load();  // installs the shipped rigs
    write(rigFile("active_rig.txt"), c.text);
    SpeakerRig rig;
    rig.load();
    EXPECT_EQ(rig.activeRig(), c.rig);
    EXPECT_EQ(rig.outputMode(), c.mode);
    EXPECT_EQ(rig.speakers().size(), c.rig == "Studio_Two_7.1.4" ? 12u : 16u);
    EXPECT_EQ(read(rigFile("active_rig.txt")), (c.rig + "\n" + c.mode).toUtf8());
  }
}

TEST_F(SpeakerRigFiles, BadFilesAndBadSpeakers) {
  SpeakerRig rig;
  rig.load();
  // A speaker whose channel is a string is left out; the rest loads.
  write(rigFile("Text.json"), R"({"speakers": [{"name": "L", "channel": "1", "x": -1, "y": 0, "z": 1},
                                                {"name": "R", "channel": 2, "x": 1, "y": 0, "z": 1}]})");
  ASSERT_TRUE(rig.loadRig("Text"));
  EXPECT_EQ(rig.speakers(), (TALVENRigSpeakerList{{"R", 2, 1, 0, 1}}));
  EXPECT_EQ(rig.activeRig(), "Text");
  // A file that is not a JSON object, a missing file or a folder changes nothing.
  write(rigFile("Broken.json"), "{\"speakers\": [");
  write(rigFile("List.json"), "[]");
  QDir().mkpath(rigFile("Folder.json"));
  for (const char* name : {"Broken", "List", "Missing", "Folder"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(rig.loadRig(name));
    EXPECT_EQ(rig.activeRig(), "Text");
    EXPECT_EQ(rig.speakers().size(), 1u);
  }
  // A capitalised extension is not a rig.
  write(rigFile("Loud.JSON"), oneSpeakerRig("X", 1));
  rig.refreshAvailableRigs();
  EXPECT_FALSE(rig.availableRigs().contains("Loud"));
  EXPECT_TRUE(rig.availableRigs().contains("Broken"));
}

TEST_F(SpeakerRigFiles, NamesReachingOutsideTheFolderAreRefused) {
  SpeakerRig rig;
  rig.load();
  const QString settings = talvenSupportFolder() + "/preferences.json";
  write(settings, "{}");
  EXPECT_FALSE(rig.saveRig("../../x"));
  EXPECT_FALSE(QFile::exists(talvenStudioFolder() + "/../../x.json"));
  EXPECT_FALSE(QFile::exists(talvenStudioFolder() + "/../x.json"));
  EXPECT_FALSE(rig.deleteRig("../../TALVEN/preferences"));
  EXPECT_TRUE(QFile::exists(settings));
  write(talvenStudioFolder() + "/outside.json", oneSpeakerRig("Out", 1));
  EXPECT_FALSE(rig.loadRig("../outside"));
  for (const char* name : {".hidden", "", "a/b"}) EXPECT_FALSE(rig.saveRig(name)) << name;
  EXPECT_EQ(filesInRigsFolder(),
            (QStringList{"Studio_One_9.1.6.json", "Studio_Two_7.1.4.json", "active_rig.txt"}));
  // A link in the folder that points out of it is not read either.
  ASSERT_TRUE(QFile::link(talvenStudioFolder() + "/outside.json", rigFile("Link.json")));
  EXPECT_FALSE(rig.loadRig("Link"));
  EXPECT_EQ(rig.activeRig(), "Studio_One_9.1.6");
}

TEST_F(SpeakerRigFiles, SaveDeleteAndFilters) {
  SpeakerRig rig;
  rig.load();
  // Saving under a new name, as the rig sheet does.
  rig.setSpeakers({{"L", 1, -1, 0, 1}, {"R", 2, 1, 0, 1}});
  rig.setFilters({{1, {{"off", 100, 1, 0}}}, {2, {{"peak", 250, 2, -4}}}});
  rig.setFocus(3);
  ASSERT_TRUE(rig.saveRig("Mine"));
  rig.setActiveRig("Mine");
  rig.setOutputMode("rig");
  rig.storeActiveRig();
  rig.refreshAvailableRigs();
  EXPECT_EQ(read(rigFile("active_rig.txt")), "Mine\nrig");
  const auto saved = nlohmann::json::parse(read(rigFile("Mine.json")).toStdString());
  EXPECT_FALSE(saved["speakers"][0].contains("filters"));  // only an "off" stage
  EXPECT_EQ(saved["speakers"][1]["filters"][0]["gain_db"], -4.0);
  EXPECT_EQ(saved["focus"], 3.0);

  // Deleting a rig that is not active only lists again.
  EXPECT_TRUE(rig.deleteRig("Studio_Two_7.1.4"));
  EXPECT_EQ(rig.availableRigs(), (QStringList{"Mine", "Studio_One_9.1.6"}));
  EXPECT_EQ(rig.activeRig(), "Mine");
  // Deleting the active rig loads the first remaining one.
  EXPECT_TRUE(rig.deleteRig("Mine"));
  EXPECT_EQ(rig.activeRig(), "Studio_One_9.1.6");
  EXPECT_EQ(rig.speakers(), SpeakerRig::builtinRig916());
  // Deleting the last one leaves the loaded speakers in place.
  EXPECT_TRUE(rig.deleteRig("Studio_One_9.1.6"));
  EXPECT_TRUE(rig.availableRigs().isEmpty());
  EXPECT_EQ(rig.speakers(), SpeakerRig::builtinRig916());

  // save() writes the active rig and the choice; with no active rig nothing.
  rig.setActiveRig("Again");
  rig.save();
  EXPECT_TRUE(QFile::exists(rigFile("Again.json")));
  EXPECT_EQ(read(rigFile("active_rig.txt")), "Again\nrig");
  QFile::remove(rigFile("Again.json"));
  rig.setActiveRig("");
  rig.save();
  EXPECT_FALSE(QFile::exists(rigFile(".json")));
  EXPECT_EQ(read(rigFile("active_rig.txt")), "Again\nrig");
}

}  // namespace speaker_rig_test
