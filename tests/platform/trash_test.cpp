// The Trash with a home whose XDG_DATA_HOME is missing, relative or unset: the
// file lands in the freedesktop home trash, which trash-cli's trash-list reads,
// and nothing moves into the folder the program works in.
#include "platform/folders.h"
#include "support/file_text.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <filesystem>
#include <fstream>
#include <optional>

namespace trash_test {

namespace fs = std::filesystem;

namespace {

// Sets an environment variable (or unsets it) for one scope, then puts back what was there.
class EnvironmentValue {
 public:
  EnvironmentValue(const char* name, const std::optional<std::string>& value)
      : name_(name), old_(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt) {
    if (value)
      qputenv(name, QByteArray::fromStdString(*value));
    else
      qunsetenv(name);
  }
  ~EnvironmentValue() {
    if (old_)
      qputenv(name_, *old_);
    else
      qunsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<QByteArray> old_;
};

}  // namespace

TEST(Trash, AMissingDataHomeGetsItsHomeTrashAndTheWorkingFolderStaysEmpty) {
  ASSERT_TRUE(testenv::toolInstalled("trash-list"));
  struct Case {
    const char* name;
    std::optional<std::string> dataHome;  // below the case's home; none: unset
    std::string trash;                    // where the home trash must be, below the home
  };
  const std::vector<Case> cases = {{"a data folder that does not exist yet", "/not/yet/data", "/not/yet/data/Trash"},
                                   {"a relative data folder", "relative/data", "/.local/share/Trash"},
                                   {"no data folder named", std::nullopt, "/.local/share/Trash"}};
  const fs::path previous = fs::current_path();
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path home = testenv::scratchFolder("trash-home-" + std::to_string(++n));
    const fs::path work = home / "work", music = home / "Music";
    fs::create_directories(work);
    fs::create_directories(music);
    std::ofstream(music / "cover.jpg") << "the user's cover";
    EnvironmentValue homeValue("HOME", home.string());
    EnvironmentValue dataValue("XDG_DATA_HOME",
                               c.dataHome && c.dataHome->front() == '/' ? std::optional(home.string() + *c.dataHome)
                                                                        : c.dataHome);
    fs::current_path(work);
    QString error;
    const bool trashed = platformfolders::moveToTrash(QString::fromStdString((music / "cover.jpg").string()), &error);
    fs::current_path(previous);

    EXPECT_TRUE(trashed) << error.toStdString();
    EXPECT_TRUE(fs::is_empty(work)) << "something moved into the working folder";
    EXPECT_FALSE(fs::exists(music / "cover.jpg"));
    EXPECT_EQ(readFile((home.string() + c.trash + "/files/cover.jpg")), "the user's cover");
    // trash-list is told where the trash must be: it then lists it with the file's old place.
    const std::string dataHome = home.string() + fs::path(c.trash).parent_path().string();
    const std::string listed = testenv::commandOutput("XDG_DATA_HOME='" + dataHome + "' trash-list");
    EXPECT_NE(listed.find((music / "cover.jpg").string()), std::string::npos) << listed;
  }
}

// A home trash that cannot be made (its place is taken by a file) keeps the
// file where it was and says why.
TEST(Trash, AHomeTrashThatCannotBeMadeKeepsTheFile) {
  const fs::path home = testenv::scratchFolder("trash-blocked");
  fs::create_directories(home / "data");
  std::ofstream(home / "data" / "Trash") << "not a folder";
  std::ofstream(home / "take.wav") << "kept";
  EnvironmentValue homeValue("HOME", home.string());
  EnvironmentValue dataValue("XDG_DATA_HOME", (home / "data").string());
  QString error;
  EXPECT_FALSE(platformfolders::moveToTrash(QString::fromStdString((home / "take.wav").string()), &error));
  EXPECT_EQ(readFile((home / "take.wav").string()), "kept");
  EXPECT_FALSE(error.isEmpty());
}

}  // namespace trash_test
