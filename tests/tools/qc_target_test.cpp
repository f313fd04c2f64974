// The delivery targets of the master QC: the six rows, the lookup by id with
// its fallback, names and notes in the language of the moment, and a text in
// both shipped languages for every key the checks use.
#include "tools/checks/qc_target.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include "support/strings_bundle.h"
#include "support/test_env.h"

namespace qc_target_test {

namespace {

// Keeps the order of the targets, so a single vector comparison covers the number of targets,
// their ids and their sequence.
std::vector<std::string> idsOf(const std::vector<TLVQCTarget>& targets) {
  std::vector<std::string> ids;
  for (const TLVQCTarget& t : targets) ids.push_back(t.id);
  return ids;
}

TEST(MasterQCTarget, SixTargetsInOrderWithTheirRequirements) {
  const std::vector<TLVQCTarget> targets = TLVQCTarget::builtIn();
  EXPECT_EQ(idsOf(targets), (std::vector<std::string>{"streaming", "apple", "club", "cd", "ebu", "atmos"}));
  const TLVQCTarget ebu = TLVQCTarget::byID("ebu");
  EXPECT_EQ(ebu.id, "ebu");
  EXPECT_EQ(ebu.minRate, 48000);
  EXPECT_EQ(ebu.wantRate, 48000);
  EXPECT_EQ(ebu.minBits, 24);
  EXPECT_EQ(ebu.lufs, -23);
  EXPECT_EQ(ebu.lufsTol, 0.5f);
  EXPECT_EQ(ebu.maxTruePeak, -1);
  EXPECT_EQ(ebu.minLRA, 5);
  EXPECT_EQ(ebu.codecID, "");
  EXPECT_EQ(ebu.wantChannels, 2);

  // The rows below fill these members by position, so a new member needs its value at the same
  // place in each row. The minimum rate has no column because the loop derives it from wantRate.
  struct Row {
    const char* id;
    double wantRate;
    int64_t minBits;
    // Held as float like the target's own fields: a double -0.3 would not equal the float -0.3 in
    // the exact comparisons below.
    float lufs, tol, ceiling;
    const char* codec;
    double lead, tail;
    float lra;
    int64_t channels;
  };
  const Row rows[] = {
      {"streaming", 44100, 16, -14, 2, -1, "spotify_vh", 2, 2, 3, 2},
      {"apple", 0, 16, -16, 2, -1, "apple", 2, 2, 3, 2},
      {"club", 44100, 16, -8, 3, -0.5f, "", 1, 2, 0, 2},
      {"cd", 44100, 16, 0, 99, -0.3f, "", 0.5, 3, 0, 2},
      {"ebu", 48000, 24, -23, 0.5f, -1, "", 2, 2, 5, 2},
      {"atmos", 48000, 24, -18, 1, -1, "", 2, 2, 4, 0},
  };
  for (size_t i = 0; i < targets.size(); ++i) {
    const TLVQCTarget& t = targets[i];
    const Row& row = rows[i];
    SCOPED_TRACE(t.id);
    EXPECT_EQ(t.id, row.id);
    EXPECT_EQ(t.wantRate, row.wantRate);
    // Apple is the one row whose two rates differ: wantRate is 0 while the minimum stays 44100.
    // Elsewhere they agree, as with 48000 and 48000 for "ebu".
    EXPECT_EQ(t.minRate, t.id == "apple" ? 44100 : row.wantRate);
    EXPECT_EQ(t.minBits, row.minBits);
    EXPECT_FALSE(t.allowFloat);
    EXPECT_EQ(t.lufs, row.lufs);
    EXPECT_EQ(t.lufsTol, row.tol);
    EXPECT_EQ(t.lufsHardMax, 0);
    EXPECT_EQ(t.maxTruePeak, row.ceiling);
    EXPECT_EQ(t.codecID, row.codec);
    EXPECT_EQ(t.maxLeadSilence, row.lead);
    EXPECT_EQ(t.maxTailSilence, row.tail);
    EXPECT_EQ(t.minLRA, row.lra);
    // The f suffix matters, since -0.2 as a double differs from the stored float and the
    // comparison is exact.
    EXPECT_EQ(t.minCorrelation, -0.2f);
    EXPECT_EQ(t.wantChannels, row.channels);
  }
  // The float fields hold single precision: -0.3 is the nearest float.
  EXPECT_EQ(double(TLVQCTarget::byID("cd").maxTruePeak), -0.30000001192092896);
}

TEST(MasterQCTarget, AnyOtherIdGivesStreaming) {
  // Near misses show that the lookup compares the whole id: a capital letter, a trailing space or
  // a newline is enough to miss.
  for (const std::string id : {"", "Apple", "youtube", "streaming ", "ebu\n"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(TLVQCTarget::byID(id).id, "streaming");
  }
  // Without these two, a lookup that returned streaming for everything would pass the loop above.
  EXPECT_EQ(TLVQCTarget::byID("apple").id, "apple");
  EXPECT_EQ(TLVQCTarget::byID("atmos").id, "atmos");
}

TEST(MasterQCTarget, NamesAndNotesFollowTheLanguageOfTheCall) {
  // Declared outside the blocks so that the texts outlive the language they were built in; the
  // comparisons run after both language objects are gone.
  std::vector<TLVQCTarget> english, german;
  {
    // The language holds for the lifetime of this object, so it needs a name: an unnamed temporary
    // would end at the semicolon, before builtIn() looks up its texts.
    testenv::BundleLanguage language(QStringLiteral("en"));
    english = TLVQCTarget::builtIn();
  }
  {
    testenv::BundleLanguage language(QStringLiteral("de"));
    german = TLVQCTarget::builtIn();
    EXPECT_EQ(TLVQCTarget::byID("ebu").name, "Rundfunk (EBU R128)");
  }
  // Has to stop the test on a mismatch, because the loop indexes the German list by the English
  // one's size.
  ASSERT_EQ(english.size(), german.size());
  const QMap<QString, QString> en = testenv::readStringsBundle(QStringLiteral("en"));
  const QMap<QString, QString> de = testenv::readStringsBundle(QStringLiteral("de"));
  for (size_t i = 0; i < english.size(); ++i) {
    SCOPED_TRACE(english[i].id);
    // For "ebu" this gives "qc_t_ebu", and "qc_t_ebu_note" for the note.
    const QString key = QStringLiteral("qc_t_") + QString::fromStdString(english[i].id);
    EXPECT_EQ(english[i].name, en.value(key).toStdString());
    EXPECT_EQ(german[i].name, de.value(key).toStdString());
    EXPECT_EQ(english[i].note, en.value(key + QStringLiteral("_note")).toStdString());
    EXPECT_EQ(german[i].note, de.value(key + QStringLiteral("_note")).toStdString());
    // QMap::value() gives an empty string for a missing key, so an empty note would match a
    // missing text above. The notes must also differ between the languages, which is not asked of
    // the names.
    EXPECT_FALSE(english[i].note.empty());
    EXPECT_NE(english[i].note, german[i].note);
    EXPECT_EQ(english[i].id, german[i].id);
    EXPECT_EQ(english[i].lufs, german[i].lufs);
  }
  // Without a language the keys stand for themselves.
  EXPECT_EQ(TLVQCTarget::byID("club").name, "qc_t_club");
  EXPECT_EQ(TLVQCTarget::byID("club").note, "qc_t_club_note");
}

// The checks' keys are written in tables and joined from parts, out of reach
// of the program-wide scan of the lookup's calls.
TEST(MasterQCTarget, EveryKeyOfTheChecksHasAnEnglishAndAGermanText) {
  const QMap<QString, QString> en = testenv::readStringsBundle(QStringLiteral("en"));
  const QMap<QString, QString> de = testenv::readStringsBundle(QStringLiteral("de"));
  // Matches a whole literal of lower-case letters and underscores after "qc_"; one with a digit or
  // a capital is passed over. The raw string needs its own delimiter because the pattern itself
  // contains a bracket followed by a quote, which would end a plain one.
  static const QRegularExpression literal(QStringLiteral(R"re("(qc_[a-z_]+)")re"));
  QSet<QString> keys;
  // No subdirectory flag is given, so sources in folders below this one are not scanned.
  QDirIterator files(QString::fromStdString(testenv::sourceFile("src/tools/checks")), {"*.cpp", "*.h"}, QDir::Files);
  while (files.hasNext()) {
    QFile file(files.next());
    // A file that was merely skipped would take its keys out of the check unnoticed.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    for (auto it = literal.globalMatch(text); it.hasNext();) {
      const QString key = it.next().captured(1);
      if (!key.endsWith(QLatin1Char('_'))) keys.insert(key);  // "qc_t_" starts the targets' keys
    }
  }
  // These keys are joined from "qc_t_" and the id, so the scan cannot find them whole. No language
  // object may be alive here, or the names would be texts instead of keys.
  for (const TLVQCTarget& t : TLVQCTarget::builtIn()) {
    keys.insert(QString::fromStdString(t.name));  // the key itself while no language is set
    keys.insert(QString::fromStdString(t.note));
  }
  // Guards against a scan that finds nothing: the six targets alone supply 12 keys, so a moved
  // folder or a broken pattern fails here instead of passing with an almost empty set.
  EXPECT_GT(keys.size(), 50);
  for (const QString& key : keys) {
    SCOPED_TRACE(key.toStdString());
    // A missing key and an empty text both give an empty string, so one check covers both.
    EXPECT_FALSE(en.value(key).isEmpty());
    EXPECT_FALSE(de.value(key).isEmpty());
  }
}

}  // namespace

}  // namespace qc_target_test
