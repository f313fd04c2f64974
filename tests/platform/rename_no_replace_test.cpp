#include "platform/rename_no_replace.h"
#include "support/file_text.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace rename_no_replace_test {

namespace fs = std::filesystem;

namespace {

}  // namespace

// A free name is taken; a name held by a file, a folder or a dangling link is
// left alone with EEXIST, and the moved file keeps its old name.
TEST(RenameNoReplace, TakesOnlyAFreeName) {
  const fs::path dir = testenv::scratchFolder("rename");
  std::ofstream(dir / "held.wav") << "held";
  fs::create_directory(dir / "folder.wav");
  fs::create_symlink(dir / "nowhere", dir / "link.wav");

  for (const char* taken : {"held.wav", "folder.wav", "link.wav"}) {
    SCOPED_TRACE(taken);
    std::ofstream(dir / "new.tmp") << "new";
    errno = 0;
    EXPECT_FALSE(renameNoReplace(dir / "new.tmp", dir / taken));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(readFile(dir / "new.tmp"), "new");
  }
  EXPECT_EQ(readFile(dir / "held.wav"), "held");
  EXPECT_TRUE(fs::is_directory(dir / "folder.wav"));
  EXPECT_TRUE(fs::is_symlink(dir / "link.wav"));

  EXPECT_TRUE(renameNoReplace(dir / "new.tmp", dir / "free.wav"));
  EXPECT_EQ(readFile(dir / "free.wav"), "new");
  EXPECT_FALSE(fs::exists(dir / "new.tmp"));
}

}  // namespace rename_no_replace_test
