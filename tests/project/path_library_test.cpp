// The path library folder and the export and import panels.
#include "project/path_library.h"

#include "core/localized_text.h"
#include "core/scripted_dialogs.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <limits>

namespace path_library_test {
namespace {

// Gives each test an empty library and file panels that answer from script_ instead of asking a
// user.
class PathLibrary : public testing::Test {
 protected:
  void SetUp() override {
    // A path left by an earlier test or run would otherwise show up in listPaths().
    QDir(pathsFolder()).removeRecursively();
    // The tests fill in answers after this point and read the shown panels back, so the dialogs
    // have to work on this very script_ and not on a copy.
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script_));
  }
  // Takes the scripted dialogs away before script_, which they use, is destroyed with the fixture.
  void TearDown() override { setTalvenDialogs(nullptr); }

  // Puts bytes on disk without going through savePath, so tests can plant broken, oversized or
  // misplaced files. It creates the parent folder first, since SetUp has removed the library. A
  // failed open ends only this helper, not the calling test.
  static void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  // A file that can't be opened reads as empty bytes, just like an empty file.
  static QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // Departs from the defaults in fields of several kinds. The angle sits on an arc and the amount
  // on an "ease" corner, so that both are written and survive a round trip.
  static TALVENPath::Nodes someNodes() {
    TALVENPath::Nodes nodes(2);
    nodes[0].x = 1.5f;
    nodes[0].way = "arc";
    nodes[0].arcAngle = 12.5f;
    nodes[1].hold = 0.75;
    nodes[1].unit = "beats";
    nodes[1].corner = "ease";
    nodes[1].cornerAmount = 0.2f;
    return nodes;
  }

  ScriptedDialogs::Script script_;
};

// The nodes as read back, with the ids of the original.
TALVENPath::Nodes withIdsOf(TALVENPath::Nodes read, const TALVENPath::Nodes& original) {
  // Stops at the shorter list, so a wrong node count shows up in the comparison afterwards and not
  // as a read past the end.
  for (size_t i = 0; i < read.size() && i < original.size(); ++i) read[i].id = original[i].id;
  return read;
}

}  // namespace

TEST_F(PathLibrary, SaveListLoadAndDelete) {
  const TALVENPath::Nodes nodes = someNodes();
  ASSERT_TRUE(savePath(QStringLiteral("Orbit"), true, nodes));
  ASSERT_TRUE(savePath(QStringLiteral("a/b"), false, nodes));
  EXPECT_TRUE(QFile::exists(pathsFolder() + QStringLiteral("/a-b.tlvpath")));
  // An exported copy and a hidden file in the folder are no library paths.
  writeFile(pathsFolder() + QStringLiteral("/Orbit.tlvpath.json"), readFile(pathsFolder() + "/Orbit.tlvpath"));
  writeFile(pathsFolder() + QStringLiteral("/.tmp.tlvpath"), "{}");
  // A folder is no path file either: only what loads again is listed.
  ASSERT_TRUE(QDir().mkpath(pathsFolder() + QStringLiteral("/folder.tlvpath")));
  // The order counts too: "Orbit" stands before "a-b". The slash was replaced in the file name
  // only.
  EXPECT_EQ(listPaths(), (QStringList{QStringLiteral("Orbit"), QStringLiteral("a-b")}));

  const std::optional<TALVENPath> orbit = loadPath(QStringLiteral("Orbit"));
  ASSERT_TRUE(orbit);
  EXPECT_EQ(orbit->name, "Orbit");
  EXPECT_TRUE(orbit->loop);
  EXPECT_EQ(withIdsOf(orbit->nodes, nodes), nodes);
  EXPECT_NE(orbit->nodes[0].id, nodes[0].id);
  // The name inside the file keeps its slash, so a listed name and the name of the loaded path can
  // differ.
  EXPECT_EQ(loadPath(QStringLiteral("a-b"))->name, "a/b");

  deletePath(QStringLiteral("Orbit"));
  EXPECT_EQ(listPaths(), QStringList{QStringLiteral("a-b")});
  EXPECT_FALSE(loadPath(QStringLiteral("Orbit")));
}

TEST_F(PathLibrary, SavedFileHasSortedKeysAsJqSeesThem) {
  ASSERT_TRUE(savePath(QStringLiteral("Sorted"), false, someNodes()));
  const std::string file = (pathsFolder() + QStringLiteral("/Sorted.tlvpath")).toStdString();
  const std::string asWritten = testenv::commandOutput("jq . '" + file + "'");
  // Two failed jq runs would both give empty text and compare equal below; this rules that out.
  EXPECT_FALSE(asWritten.empty());
  // Plain jq keeps the key order of the file and -S sorts at every depth, so equal output means
  // the file was sorted already.
  EXPECT_EQ(asWritten, testenv::commandOutput("jq -S . '" + file + "'"));
  EXPECT_EQ(testenv::commandOutput("jq -r '.nodes[1].unit' '" + file + "'"), "beats\n");
  EXPECT_TRUE(readFile(QString::fromStdString(file)).contains("\n  \"loop\": false"));  // pretty-printed
}

TEST_F(PathLibrary, NamesThatLeaveTheFolderReachNothing) {
  const QByteArray path = R"({"tlvpath": 1, "nodes": [{}]})";
  // A path file beside the library folder and one in a folder inside it.
  const QString beside = pathsFolder() + QStringLiteral("/../x.tlvpath");
  const QString inside = pathsFolder() + QStringLiteral("/a/b.tlvpath");
  writeFile(beside, path);
  writeFile(inside, path);

  // Loading and deleting take the name as it is, without the slash replacement that saving does,
  // so "a/b" is refused here although it can be saved. A null character would end the name early
  // in a C file call.
  for (const QString& name : {QStringLiteral("../x"), QStringLiteral("a/b"), QStringLiteral(".hidden"),
                              QStringLiteral(".."), QString(), QStringLiteral("x") + QChar::Null + QStringLiteral("y")}) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_FALSE(loadPath(name));
    deletePath(name);
  }
  // deletePath reports nothing, so the surviving files are the evidence that it touched neither.
  EXPECT_TRUE(QFile::exists(beside));
  EXPECT_TRUE(QFile::exists(inside));

  // Saving turns "/" into "-" first; what still is no plain file name is refused.
  for (const QString& name : {QString(), QStringLiteral(".x"), QStringLiteral("../x"), QStringLiteral(".."),
                              QStringLiteral("x") + QChar::Null}) {
    SCOPED_TRACE(name.toStdString());
    // "../x" turns into "..-x", which still begins with a dot and is refused; "/x" further down
    // turns into "-x" and is accepted.
    EXPECT_FALSE(savePath(name, false, someNodes()));
  }
  EXPECT_EQ(readFile(beside), path);
  EXPECT_TRUE(savePath(QStringLiteral("/x"), false, someNodes()));
  EXPECT_TRUE(loadPath(QStringLiteral("-x")));
  // Dots inside a name are no folder step.
  EXPECT_TRUE(savePath(QStringLiteral("Intro..Outro"), false, someNodes()));
  EXPECT_TRUE(loadPath(QStringLiteral("Intro..Outro")));
  EXPECT_TRUE(listPaths().contains(QStringLiteral("Intro..Outro")));
}

// A path with a value no file can hold is not saved, and the saved file
// stays as it was; a file of more nodes than a path may have is refused
// unparsed, with a text that says why.
TEST_F(PathLibrary, UnwritableValuesKeepTheFileAndOversizedFilesAreRefused) {
  ASSERT_TRUE(savePath(QStringLiteral("Orbit"), false, someNodes()));
  const QByteArray saved = readFile(pathsFolder() + QStringLiteral("/Orbit.tlvpath"));
  // JSON has no number for infinity or NaN, though the hold, a double, can carry both.
  for (const double bad : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    TALVENPath::Nodes nodes = someNodes();
    nodes[1].hold = bad;
    QString reason;
    // Saves over the existing "Orbit" on purpose: the refusal has to come before the old file is
    // opened for writing or replaced.
    EXPECT_FALSE(savePath(QStringLiteral("Orbit"), false, nodes, &reason));
    EXPECT_EQ(reason, talvenLocalized(QStringLiteral("path_value_unwritable")));
    EXPECT_EQ(readFile(pathsFolder() + QStringLiteral("/Orbit.tlvpath")), saved);
    EXPECT_TRUE(loadPath(QStringLiteral("Orbit")));
  }

  // Makes the smallest valid path with the given number of nodes, at least one: a count of 3 gives
  // {},{},{}.
  const auto nodesFile = [](size_t count) {
    QByteArray nodes = "{}";
    for (size_t i = 1; i < count; ++i) nodes += ",{}";
    return R"({"tlvpath": 1, "nodes": [)" + nodes + "]}";
  };
  // The limit is inclusive, so a file with exactly maxNodes nodes still loads.
  writeFile(pathsFolder() + QStringLiteral("/most.tlvpath"), nodesFile(TALVENPath::maxNodes));
  const std::optional<TALVENPath> most = loadPath(QStringLiteral("most"));
  ASSERT_TRUE(most);
  EXPECT_EQ(most->nodes.size(), TALVENPath::maxNodes);

  const QString tooLarge =
      talvenFormat(talvenLocalized(QStringLiteral("path_too_large")), {qulonglong(TALVENPath::maxNodes)});
  const QString flood = pathsFolder() + QStringLiteral("/flood.tlvpath");
  // About 300 KB, far below the size of the huge file further down, so this refusal has to come
  // from the node count and not from the file size.
  writeFile(flood, nodesFile(100'000));  // three bytes a node
  QString reason;
  EXPECT_FALSE(loadPath(QStringLiteral("flood"), &reason));
  EXPECT_EQ(reason, tooLarge);
  // The import panel gets the same file, to show that it applies the same limit and gives the same
  // text as loadPath.
  script_.fileAnswers = {flood};
  reason.clear();
  EXPECT_FALSE(importPathPanel(&reason));
  EXPECT_EQ(reason, tooLarge);
  // A file larger than any path's is refused before it is read.
  writeFile(pathsFolder() + QStringLiteral("/huge.tlvpath"), QByteArray(33 << 20, ' '));
  reason.clear();
  // 33 << 20 is 34603008 bytes, or 33 MiB. The content is only spaces, so the text about size
  // shows that the size was judged before the content.
  EXPECT_FALSE(loadPath(QStringLiteral("huge"), &reason));
  EXPECT_EQ(reason, tooLarge);
}

TEST_F(PathLibrary, BrokenFilesAreNoPaths) {
  writeFile(pathsFolder() + QStringLiteral("/broken.tlvpath"), R"({"tlvpath": 1, "nodes": [{}])");
  // The path inside the list is valid, but the top level has to be the path object itself.
  writeFile(pathsFolder() + QStringLiteral("/list.tlvpath"), R"([{"tlvpath": 1, "nodes": [{}]}])");
  // A well-formed path whose extra key nests deeper than any file of ours would is refused whole.
  writeFile(pathsFolder() + QStringLiteral("/deep.tlvpath"),
            R"({"tlvpath": 1, "nodes": [{}], "extra": )" + QByteArray(300, '[') + QByteArray(300, ']') + "}");
  for (const char* name : {"broken", "list", "deep"}) EXPECT_FALSE(loadPath(QString::fromLatin1(name))) << name;
}

TEST_F(PathLibrary, ExportPanelWritesTheChosenFile) {
  const QString target = QString::fromStdString(testenv::scratchFolder("path_export")) + "/chosen.tlvpath.json";
  // Removes the file of an earlier run, so that the content compared below was written by this
  // one.
  QFile::remove(target);
  // Each panel uses up the next answer: a file, then a cancel, then a folder that doesn't exist.
  script_.fileAnswers = {target, std::nullopt, QStringLiteral("/nonexistent-folder/x.json")};

  // The result is the chosen file name without its folder.
  EXPECT_EQ(exportPathPanel(QStringLiteral("Orbit"), true, someNodes()), QStringLiteral("chosen.tlvpath.json"));
  ASSERT_EQ(script_.savePanelsShown.size(), 1u);
  EXPECT_EQ(script_.savePanelsShown[0].proposedName, QStringLiteral("Orbit.tlvpath.json"));
  EXPECT_EQ(script_.savePanelsShown[0].title, talvenLocalized(QStringLiteral("path_export")));
  ASSERT_TRUE(savePath(QStringLiteral("Orbit"), true, someNodes()));
  // Export and library use the same bytes, so an exported file is a complete library file under
  // another ending.
  EXPECT_EQ(readFile(target), readFile(pathsFolder() + QStringLiteral("/Orbit.tlvpath")));

  // A cancelled panel and a failed write both come back as an empty result.
  EXPECT_FALSE(exportPathPanel(QStringLiteral("Orbit"), true, someNodes()));  // cancelled
  EXPECT_FALSE(exportPathPanel(QStringLiteral("Orbit"), true, someNodes()));  // not written
}

TEST_F(PathLibrary, ImportPanelReadsTheChosenFile) {
  const QString folder = QString::fromStdString(testenv::scratchFolder("path_import"));
  // A marker of 0 is enough for an import as well, and keys that are left out take their defaults.
  writeFile(folder + "/good.json", R"({"tlvpath": 0, "name": "Imported", "nodes": [{"x": 2}]})");
  writeFile(folder + "/other.json", R"({"name": "no marker", "nodes": [{}]})");
  script_.fileAnswers = {folder + "/good.json", std::nullopt, folder + "/other.json", folder + "/missing.json"};

  const std::optional<TALVENPath> imported = importPathPanel();
  ASSERT_TRUE(imported);
  EXPECT_EQ(imported->name, "Imported");
  EXPECT_EQ(imported->nodes.at(0).x, 2.0f);
  ASSERT_EQ(script_.openPanelsShown.size(), 1u);
  EXPECT_EQ(script_.openPanelsShown[0].title, talvenLocalized(QStringLiteral("path_import")));
  EXPECT_EQ(script_.openPanelsShown[0].nameFilters, QStringList{QStringLiteral("*.json *.txt")});
  // Uses up the three answers that remain, in the order in which they were queued.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(importPathPanel()) << i;  // cancelled, no path, no file
}

}  // namespace path_library_test
