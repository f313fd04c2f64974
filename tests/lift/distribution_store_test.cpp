// The distribution store over a folder of its own per case.
#include "core/folders.h"
#include "lift/distribution_store.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

namespace distribution_store_test {

namespace {

// Goes up with each call of freshFolder, so no two cases of one process share a folder: the first
// gets "case1/distributions", the second "case2/distributions".
int folderCount = 0;

// A fresh empty distributions folder below the scratch root.
QString freshFolder() {
  // Just the path is put together here. The folder itself is made by the store, or by write when a
  // case stores files before the store exists.
  return QString::fromStdString(testenv::scratchFolder("distribution_store")) + QStringLiteral("/case") +
         QString::number(++folderCount) + QStringLiteral("/distributions");
}

// Replaces a file that is already there, since WriteOnly truncates. It has to return void because
// a failed ASSERT_TRUE leaves its function with a bare return; the calling case then runs on.
void write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// A file that cannot be opened reads as empty, so a missing one shows up as a failed comparison in
// the caller.
QByteArray read(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// In the byte order the store lists, which is not the order of builtInDistributions: that one
// starts with Stage 1.
const QStringList builtInNames{"Cluster 1", "Cluster 2", "Dome 1",  "Dome 2",   "Lift 1",   "Lift 2",
                               "Orbit 1",   "Orbit 2",   "Rear 1",  "Rear 2",   "Spiral 1", "Spiral 2",
                               "Stage 1",   "Stage 2",   "Wide 1",  "Wide 2"};

// Every path below the scratch root with its size and time: what a write anywhere would change.
QStringList scratchScan() {
  QStringList entries;
  // Without Hidden a stray ".json" would escape the scan, and without System a link to nothing
  // would.
  QDirIterator it(testenv::scratchRoot(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo info(it.next());
    entries << info.filePath() + QLatin1Char(' ') + QString::number(info.size()) + QLatin1Char(' ') +
                   QString::number(info.lastModified().toMSecsSinceEpoch());
  }
  // The iterator promises no order, so two scans can be compared only once they are sorted.
  entries.sort();
  return entries;
}

}  // namespace

TEST(DistributionStore, FirstStart) {
  const QString folder = freshFolder();
  TALVENDistributionStore store(folder);
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 16);
  EXPECT_EQ(store.available(), builtInNames);
  // A new store loads the first name of its list, here Cluster 1.
  EXPECT_EQ(store.current().name, "Cluster 1");
  // Read from its file: a change made there shows at the next start.
  const QString cluster = folder + QStringLiteral("/Cluster 1.json");
  QByteArray bytes = read(cluster);
  EXPECT_EQ(bytes.toStdString(), *encodeDistributionPreset(store.current()));
  // The quotes are part of the search, so it hits the id as a whole JSON string and leaves the
  // name "Cluster 1" alone.
  bytes.replace("\"cluster-1\"", "\"mine\"");
  write(cluster, bytes);
  // A second store on the same folder stands for the next start: it has to load the changed file
  // and must not seed over it.
  EXPECT_EQ(TALVENDistributionStore(folder).current().id, "mine");
}

TEST(DistributionStore, SeedingKeepsStoredFiles) {
  const QString folder = freshFolder();
  TLVDistributionPreset wide = builtInDistributions()[2];
  ASSERT_EQ(wide.name, "Wide 1");
  // The changed radius marks the stored file; seeding that wrote over it would bring the built-in
  // zone back and fail the comparison below.
  wide.zones["front-wide"].radius = 0.25f;
  write(folder + QStringLiteral("/Wide 1.json"), QByteArray::fromStdString(*encodeDistributionPreset(wide)));
  QFile::remove(folder + QStringLiteral("/Stage 2.json"));
  TALVENDistributionStore store(folder);
  EXPECT_EQ(decodeDistributionPreset(read(folder + QStringLiteral("/Wide 1.json")).toStdString()), wide);
  EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Stage 2.json")));
}

TEST(DistributionStore, UndecodableFirstFileKeepsStageOne) {
  const QString folder = freshFolder();
  // '!' sorts before 'C', so this file heads the list and would be the one loaded at the start. It
  // is valid JSON but does not decode to a preset, so the first built-in stays current.
  write(folder + QStringLiteral("/!broken.json"), "{\"schema\": 1}");
  TALVENDistributionStore store(folder);
  EXPECT_EQ(store.available().front(), "!broken");
  EXPECT_EQ(store.current(), builtInDistributions().front());
  store.loadPreset(QStringLiteral("!broken"));
  store.loadPreset(QStringLiteral("missing"));
  EXPECT_EQ(store.current().name, "Stage 1");
}

TEST(DistributionStore, Listing) {
  const QString folder = freshFolder();
  // Four of the seven are listed: ".json" as the empty name, Zeta, alpha and Stage 10. The
  // upper-case suffix, the ".bak" file and the folder "sub.json" are not; the trailing slash makes
  // write create that folder with a file "f" inside.
  for (const char* name : {".json", "Zeta.json", "alpha.json", "Stage 10.json", "x.JSON", "a.json.bak", "sub.json/"})
    write(folder + QLatin1Char('/') + QLatin1String(name) + (QLatin1String(name).endsWith('/') ? "f" : ""), "{}");
  TALVENDistributionStore store(folder);
  QStringList want = builtInNames;
  want << "" << "Zeta" << "alpha" << "Stage 10";
  // Comparing UTF-8 bytes puts capitals before small letters, and "Stage 10" before "Stage 2"
  // because '1' is below '2'.
  std::sort(want.begin(), want.end(), [](const QString& a, const QString& b) { return a.toStdString() < b.toStdString(); });
  EXPECT_EQ(store.available(), want);
  EXPECT_EQ(store.available().front(), "");
  EXPECT_LT(store.available().indexOf("Stage 10"), store.available().indexOf("Stage 2"));
  EXPECT_LT(store.available().indexOf("Zeta"), store.available().indexOf("alpha"));
}

TEST(DistributionStore, NewSaveDuplicate) {
  TALVENDistributionStore store(freshFolder());
  QSignalSpy changed(&store, &TALVENDistributionStore::currentChanged);
  store.newPreset();
  // The second call gives "Untitled" again because the first preset was never saved. A name counts
  // as taken once it is stored, so the call after savePreset gives "Untitled 2".
  store.newPreset();
  EXPECT_EQ(store.current().name, "Untitled");
  EXPECT_EQ(store.current().id, "untitled");
  EXPECT_TRUE(store.current().bassLock);
  const std::map<std::string, TLVDistZone> zones{{"center-core", {{0, 0, 0.3f}, 0, 0, "radial"}},
                                                 {"front-wide", {{0, 0, 0.6f}, 0.8f, 120, "radial"}}};
  EXPECT_EQ(store.current().zones, zones);
  EXPECT_FALSE(store.available().contains("Untitled"));
  EXPECT_TRUE(store.savePreset());
  EXPECT_TRUE(store.available().contains("Untitled"));
  EXPECT_TRUE(QFileInfo::exists(store.folder() + QStringLiteral("/Untitled.json")));
  store.newPreset();
  EXPECT_EQ(store.current().name, "Untitled 2");
  EXPECT_GE(changed.size(), 3);

  // A copy keeps the id and the unsaved edits; the source's file stays as it was.
  store.loadPreset(QStringLiteral("Stage 1"));
  const QByteArray source = read(store.folder() + QStringLiteral("/Stage 1.json"));
  TLVDistributionPreset edited = store.current();
  edited.zones["sides"].span = 12;
  // Changes the preset in memory; the source file is compared with its earlier bytes below to show
  // that neither this nor the copy touches it.
  store.setCurrent(edited);
  EXPECT_TRUE(store.duplicatePreset());
  EXPECT_EQ(store.current().name, "Stage 1 Copy");
  EXPECT_EQ(store.current().id, "stage-1");
  EXPECT_EQ(read(store.folder() + QStringLiteral("/Stage 1.json")), source);
  EXPECT_EQ(decodeDistributionPreset(read(store.folder() + QStringLiteral("/Stage 1 Copy.json")).toStdString())
                ->zones.at("sides")
                .span,
            12);
  // Back to the source, so that the second copy wants the same name as the first and has to take
  // the number 2.
  store.loadPreset(QStringLiteral("Stage 1"));
  EXPECT_TRUE(store.duplicatePreset());
  EXPECT_EQ(store.current().name, "Stage 1 Copy 2");
}

TEST(DistributionStore, Delete) {
  TALVENDistributionStore store(freshFolder());
  ASSERT_EQ(store.current().name, "Cluster 1");
  store.deletePreset(QStringLiteral("Cluster 1"));
  EXPECT_EQ(store.current().name, "Cluster 2");
  EXPECT_FALSE(store.available().contains("Cluster 1"));
  store.deletePreset(QStringLiteral("Wide 2"));  // not the current one
  EXPECT_EQ(store.current().name, "Cluster 2");
  // Runs over a copy of the list, because each deletion changes the store's own.
  for (const QString& name : QStringList(store.available())) store.deletePreset(name);
  EXPECT_TRUE(store.available().isEmpty());
  // Wide 2 went earlier, so Wide 1 is the last name in the list; after its deletion there is
  // nothing left to load in its place.
  EXPECT_EQ(store.current().name, "Wide 1");  // the last one loaded stays in memory
}

// Names that would leave the folder or hide a file write nothing anywhere; only
// a listed regular file of the folder is ever removed.
TEST(DistributionStore, UnsafeNames) {
  TALVENDistributionStore store(freshFolder());
  // Sits beside the distributions folder, exactly where the name "../evil-target" would lead.
  const QString outside = QFileInfo(store.folder()).path() + QStringLiteral("/evil-target.json");
  // A decodable preset with a name of its own, so that loading it through the link would show in
  // current().
  TLVDistributionPreset foreign = store.current();
  foreign.name = "Outside";
  const QByteArray foreignBytes = QByteArray::fromStdString(*encodeDistributionPreset(foreign));
  write(outside, foreignBytes);
  const QStringList before = scratchScan();
  // The explicit length 5 keeps the zero byte and the "x" behind it; without it the string would
  // end at "nul".
  for (const std::string& name : {std::string("../x"), std::string("a/b"), std::string(".hidden"),
                                  std::string(300, 'n'), std::string("nul\0x", 5), std::string("back\\slash")}) {
    SCOPED_TRACE(name);
    TLVDistributionPreset p = store.current();
    p.name = name;
    // The store takes such a name in memory; the refusal comes when it is asked to write.
    store.setCurrent(p);
    EXPECT_FALSE(store.savePreset());
    EXPECT_FALSE(store.duplicatePreset());
  }
  // An empty name would write the hidden file ".json".
  TLVDistributionPreset unnamed = store.current();
  unnamed.name.clear();
  store.setCurrent(unnamed);
  EXPECT_FALSE(store.savePreset());
  EXPECT_FALSE(TALVENDistributionStore::isStorableName(QString()));
  EXPECT_EQ(scratchScan(), before);
  // 250 bytes with ".json" are still a file name.
  TLVDistributionPreset longest = store.current();
  // With the five bytes of ".json" this makes 254, within the 255 that common file systems allow
  // for one name.
  longest.name = std::string(249, 'n');
  store.setCurrent(longest);
  EXPECT_TRUE(store.savePreset());

  ASSERT_TRUE(QFile::link(outside, store.folder() + QStringLiteral("/evil.json")));
  // The link was made without the store, which has to read the folder again. Once listed, "evil"
  // gets past the check of the list, so the deletion has to be refused because it is a link.
  store.refreshList();
  ASSERT_TRUE(store.available().contains("evil"));
  store.deletePreset(QStringLiteral("evil"));
  store.deletePreset(QStringLiteral("../evil-target"));
  store.deletePreset(QStringLiteral("Not Listed"));
  EXPECT_EQ(read(outside), foreignBytes);
  EXPECT_TRUE(QFileInfo(store.folder() + QStringLiteral("/evil.json")).isSymLink());
  // Loading follows no link out of the folder either.
  store.loadPreset(QStringLiteral("evil"));
  EXPECT_EQ(store.current().name, longest.name);
}

TEST(DistributionStore, SharedStoreLivesInTheStudioFolder) {
  TALVENDistributionStore& store = TALVENDistributionStore::shared();
  EXPECT_EQ(&store, &TALVENDistributionStore::shared());
  EXPECT_EQ(store.folder(), talvenStudioFolder() + QStringLiteral("/distributions"));
  // The test environment puts the studio folder below the scratch root, so the shared store seeds
  // its files there.
  EXPECT_TRUE(store.folder().startsWith(testenv::scratchRoot()));
  EXPECT_TRUE(QFileInfo::exists(store.folder() + QStringLiteral("/Stage 1.json")));
}

}  // namespace distribution_store_test
