// The renamer's rows from the shared instrument dictionary, in a scratch
// support folder: descriptors that depend on the whole list, left/right
// sides, names without a role and the log line; teaching through the pane's
// model (a stored alias comes back at the next classification, a key without
// words or a dictionary that cannot be written teaches nothing and says so);
// reloading after the file went; roles chosen by hand and the role choices.
#include "core/localized_text.h"
#include "stems/dictionary_store.h"
#include "support/log_capture.h"
#include "support/permission_checks.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "tools/filetools/renamer_model.h"
#include "tools/filetools/renamer_view.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace rename_rows_test {

namespace {

class RenameRows : public ::testing::Test {
 protected:
  void SetUp() override {
    QDir folder(QFileInfo(TALVENDictionaryStore::fileURL()).absolutePath());
    for (const QString& name : folder.entryList({QStringLiteral("instrument_dictionary.json*")}, QDir::Files))
      folder.remove(name);
    TALVENDictionaryStore::shared().reload();
  }
  testenv::BundleLanguage english{QStringLiteral("en")};
};

struct Seen {
  Seen(std::string d, std::string r, float c, std::optional<std::string> s = {}, std::optional<std::string> b = {})
      : descriptor(std::move(d)), role(std::move(r)), confidence(c), side(std::move(s)), base(std::move(b)) {}
  std::string descriptor, role;
  float confidence;
  std::optional<std::string> side, base;
};

void expectRows(const std::vector<TLVRenameRow>& rows, const std::vector<Seen>& expected) {
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].oldName);
    EXPECT_EQ(rows[i].descriptor, expected[i].descriptor);
    EXPECT_EQ(rows[i].role, expected[i].role);
    EXPECT_FLOAT_EQ(rows[i].confidence, expected[i].confidence);
    EXPECT_EQ(rows[i].lrSide, expected[i].side);
    EXPECT_EQ(rows[i].lrBase, expected[i].base);
  }
}

TEST_F(RenameRows, DescriptorsSidesAndRolesComeFromTheWholeList) {
  LogCapture log;
  std::vector<TLVRenameRow> rows = classifyRenameRows({"/s/Song_Kick.wav", "/s/Song_Snare.wav"});
  expectRows(rows, {{"Kick", "kick", 0.9f}, {"Snare", "snare", 0.9f}});
  EXPECT_EQ(rows[0].url, "/s/Song_Kick.wav");
  EXPECT_EQ(rows[0].oldName, "Song_Kick.wav");
  EXPECT_EQ(rows[0].base, "Song_Kick");
  EXPECT_EQ(rows[0].ext, "wav");
  EXPECT_EQ(rows[0].reason, talvenLocalizedFormat(QStringLiteral("tlv.dict.reason.alias"), {"kick"}).toStdString());
  EXPECT_NE(rows[0].id, rows[1].id);
  EXPECT_EQ(rows[0].number, 0);
  EXPECT_EQ(rows[0].newName, "");
  EXPECT_EQ(log.startingWith("Renamer:"), (std::vector<std::string>{"Renamer: 2 Dateien · 0 ohne erkannte Rolle"}));

  // One file alone keeps its whole name.
  expectRows(classifyRenameRows({"/s/Song_Kick.wav"}), {{"Song_Kick", "kick", 0.9f}});

  rows = classifyRenameRows({"/s/Song_Kick.wav", "/s/Song_Pad L.wav", "/s/Song_Pad R.WAV", "/s/Song_Zzyzx.wav"});
  expectRows(rows, {{"Kick", "kick", 0.9f},
                    {"Pad L", "pad", 0.9f, "L", "pad"},
                    {"Pad R", "pad", 0.9f, "R", "pad"},
                    {"Zzyzx", "", 0.0f}});
  EXPECT_EQ(rows[2].ext, "WAV");
  EXPECT_TRUE(rows[1].reason.ends_with(talvenLocalized(QStringLiteral("tlv.dict.reason.lrPair")).toStdString()));
  EXPECT_EQ(rows[3].reason, talvenLocalized(QStringLiteral("tlv.dict.reason.unknown")).toStdString());
  EXPECT_EQ(log.startingWith("Renamer:").back(), "Renamer: 4 Dateien · 1 ohne erkannte Rolle");

  // Only the pair: its descriptors are the bare side words, so neither has a side.
  expectRows(classifyRenameRows({"/s/Pad L.wav", "/s/Pad R.wav"}), {{"L", "", 0.0f}, {"R", "", 0.0f}});
}

TEST_F(RenameRows, TeachingStoresTheAliasAndItComesBackAtTheNextClassification) {
  RenamerModel model;
  model.addFiles({"/s/Song_Thump.wav", "/s/Song_01.wav", "/s/Song_Snare.wav"});
  ASSERT_EQ(model.rows()[0].role, "");
  const QUuid thump = model.rows()[0].id;
  // A role chosen by hand plans the names at once, but leaves confidence and reason.
  model.setRole(thump, "kick");
  EXPECT_EQ(model.rows()[0].newName, "01_Kick.wav");
  EXPECT_FLOAT_EQ(model.rows()[0].confidence, 0);

  LogCapture log;
  model.learn(thump);
  EXPECT_FLOAT_EQ(model.rows()[0].confidence, 1.0f);
  EXPECT_EQ(model.learned(), 1);
  EXPECT_EQ(model.warning(), "");
  EXPECT_EQ(log.startingWith("Renamer: gelernt"), (std::vector<std::string>{"Renamer: gelernt — 'thump' ist kick"}));
  EXPECT_TRUE(QFileInfo::exists(TALVENDictionaryStore::fileURL()));

  // A descriptor of digits alone gives no key: nothing stored, nothing counted, the note shows.
  const QUuid digits = model.rows()[1].id;
  model.setRole(digits, "snare");
  model.learn(digits);
  EXPECT_FLOAT_EQ(model.rows()[1].confidence, 0);
  EXPECT_EQ(model.learned(), 1);
  EXPECT_EQ(model.warning(), talvenLocalized(QStringLiteral("rn_learn_failed")));

  // Reclassifying: the taught role returns from the dictionary, the hand-made one is gone.
  model.reclassify();
  expectRows(model.rows(), {{"Thump", "kick", 0.9f}, {"01", "", 0.0f}, {"Snare", "snare", 0.9f}});
  EXPECT_EQ(model.learned(), 1);

  // Without the file the built-ins decide again.
  QFile::remove(TALVENDictionaryStore::fileURL());
  model.reclassify();
  EXPECT_EQ(model.rows()[0].role, "");
}

TEST_F(RenameRows, ADictionaryThatCannotBeWrittenTeachesNothing) {
  RenamerModel model;
  model.addFiles({"/s/Song_Thump.wav", "/s/Song_Snare.wav"});
  model.setRole(model.rows()[0].id, "kick");
  const QString folder = QFileInfo(TALVENDictionaryStore::fileURL()).absolutePath();
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  {
    PermissionChecks asUser;
    model.learn(model.rows()[0].id);
  }
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_FLOAT_EQ(model.rows()[0].confidence, 0);
  EXPECT_EQ(model.learned(), 0);
  EXPECT_EQ(model.warning(), talvenLocalized(QStringLiteral("rn_learn_failed")));
  EXPECT_FALSE(QFileInfo::exists(TALVENDictionaryStore::fileURL()));
}

TEST_F(RenameRows, HandChosenRolesGoWhenFilesAreAddedAndTheChoicesAreTheDictionarys) {
  RenamerModel model;
  model.addFiles({"/s/Song_Kick.wav", "/s/Song_Snare.wav"});
  model.setRole(model.rows()[0].id, "");
  EXPECT_EQ(model.rows()[0].newName, "01_Unknown.wav");
  EXPECT_EQ(model.noRoleCount(), 1);
  // New files first, the rest after, every row classified anew.
  model.addFiles({"/s/Song_Bass.wav", "/s/Song_Kick.wav"});
  std::vector<std::string> order;
  for (const TLVRenameRow& r : model.rows()) order.push_back(r.oldName + "=" + r.role);
  EXPECT_EQ(order, (std::vector<std::string>{"Song_Bass.wav=bass", "Song_Kick.wav=kick", "Song_Snare.wav=snare"}));
  EXPECT_EQ(model.changedCount(), 3);

  const std::vector<std::string> roles = RenamerView::roleChoices();
  EXPECT_EQ(roles.size(), 16u);
  EXPECT_TRUE(std::ranges::is_sorted(roles));
  EXPECT_EQ(roles.front(), "ambience");
  TALVENDictionaryStore::shared().save(QStringLiteral("tabla"), QStringLiteral("percussion"));
  EXPECT_EQ(RenamerView::roleChoices().size(), 17u);
}

}  // namespace

}  // namespace rename_rows_test
