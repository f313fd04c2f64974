// The IAMF decoder and encoder runs against fake tools: shell scripts the test
// writes into its own tool folder that record their arguments, write the files
// a real tool would and exit with chosen codes.
#include "core/folders.h"
#include "core/jobs.h"
#include "formats/iamf/iamf_tools.h"
#include "formats/iamf/tool_runner.h"
#include "formats_fixtures.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QDir>

#include <csignal>
#include <thread>

namespace iamf_tools_test {

using namespace fmt_test;

namespace {

class IAMFTools : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = freshFolder("iamf/tools");
    tools = dir + "/libexec";
    fs::create_directories(tools);
    setTalvenToolFolder(tools);
    beginJob();
  }
  void TearDown() override {
    setTalvenToolFolder("");
    endJob();
  }

  // A fake tool: `body` runs in sh after the arguments were written, one a line, to <name>.args.
  void tool(const std::string& name, const std::string& body, bool executable = true) {
    const std::string path = tools + "/" + name;
    std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << dir << "/" << name
                        << ".args'\n"
                        << body << "\n";
    fs::permissions(path, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
  }
  std::vector<std::string> argsOf(const std::string& name) {
    std::vector<std::string> args;
    std::ifstream in(dir + "/" + name + ".args");
    for (std::string line; std::getline(in, line);) args.push_back(line);
    return args;
  }
  // Private folders the decoder made below the temporary base.
  static QStringList decoderFolders() {
    return QDir(talvenTempFolder()).entryList({QStringLiteral("talven_iamfdec_*")}, QDir::Dirs);
  }

  std::string dir, tools;
};

}  // namespace

// The decoder's arguments for each layout: the layout's code as one "-s"
// argument, the destination, and a copy of the source in a private folder that
// is gone afterwards.
TEST_F(IAMFTools, DecoderArgumentsAndCopy) {
  const std::string source = dir + "/mix.iamf";
  std::ofstream(source) << "iamf bytes";
  // The fake keeps the copy it was given and writes the destination.
  tool("iamfdec", "cp \"$8\" '" + dir + "/seen.iamf' && printf 'wav' > \"$3\"");
  const QStringList before = decoderFolders();
  const std::pair<const char*, const char*> cases[] = {
      {"7.1.4", "-s9"}, {"5.1.2", "-s2"}, {"7.1", "-s8"}, {"2.0", "-s0"}, {"5.1", "-s1"}, {"5.1.4", "-s3"}};
  for (const auto& [key, code] : cases) {
    SCOPED_TRACE(key);
    LogCapture log;
    const std::string out = dir + "/bed " + key + ".wav";
    ASSERT_TRUE(decodeIAMF(source, key, out));
    const std::vector<std::string> args = argsOf("iamfdec");
    ASSERT_EQ(args.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + 7),
              (std::vector<std::string>{"-i0", "-o3", out, code, "-d", "24", "-disable_limiter"}));
    EXPECT_TRUE(args[7].starts_with(talvenTempFolder().toStdString())) << args[7];
    EXPECT_TRUE(fs::path(args[7]).filename().string().starts_with("in_")) << args[7];
    EXPECT_EQ(fs::path(args[7]).extension(), ".iamf");
    EXPECT_FALSE(fs::exists(args[7]));
    EXPECT_EQ(readFile(dir + "/seen.iamf"), "iamf bytes");
    EXPECT_TRUE(log.has(TALVENLogLevel::info, "IAMF: erwartet 'bed " + std::string(key) + ".wav' (" +
                                                  std::to_string(out.size()) + " Zeichen)"));
    EXPECT_TRUE(log.has(TALVENLogLevel::info, "IAMF: dekodiert nach " + std::string(key)));
    EXPECT_EQ(log.startingWith("IAMF: in ").size(), 1u);
    ASSERT_EQ(log.startingWith("IAMF: gefunden ").size(), 1u);
    EXPECT_NE(log.startingWith("IAMF: gefunden ")[0].find("bed " + std::string(key) + ".wav"), std::string::npos);
  }
  EXPECT_EQ(decoderFolders(), before);
}

// Refusals before the tool runs, and failures the tool reports.
TEST_F(IAMFTools, DecoderRefusalsAndFailures) {
  const QStringList before = decoderFolders();
  {  // a layout without a code is refused before anything is copied
    tool("iamfdec", "exit 0");
    LogCapture log;
    EXPECT_FALSE(decodeIAMF(dir + "/mix.iamf", "9.1.6", dir + "/out.wav"));
    EXPECT_TRUE(log.has(TALVENLogLevel::error, "IAMF: Layout 9.1.6 kennt iamfdec nicht"));
    EXPECT_FALSE(fs::exists(dir + "/iamfdec.args"));
  }
  {  // source paths of 109 characters pass, 110 are refused
    tool("iamfdec", "printf x > \"$3\"");
    const std::string folder = dir + "/long/";
    ASSERT_LT(folder.size(), 100u);
    fs::create_directories(folder);
    for (const size_t length : {size_t{109}, size_t{110}}) {
      SCOPED_TRACE(length);
      const std::string source = folder + std::string(length - folder.size() - 5, 'a') + ".iamf";
      ASSERT_EQ(source.size(), length);
      std::ofstream(source) << "x";
      LogCapture log;
      EXPECT_EQ(decodeIAMF(source, "5.1", dir + "/long.wav"), length == 109);
      if (length == 110) {
        EXPECT_TRUE(log.has(TALVENLogLevel::error, "IAMF: Quellpfad zu lang fuer iamfdec (110 Zeichen)"));
      }
    }
  }
  const std::string source = dir + "/mix.iamf";
  std::ofstream(source) << "x";
  {  // status 0 without the destination is a failure; every output line is logged
    tool("iamfdec", "echo 'reading mix'; echo; echo 'no frames' >&2; exit 0");
    LogCapture log;
    EXPECT_FALSE(decodeIAMF(source, "7.1.4", dir + "/none.wav"));
    EXPECT_EQ(log.startingWith("IAMF: Decode Exit"), std::vector<std::string>{"IAMF: Decode Exit 0"});
    EXPECT_TRUE(log.has(TALVENLogLevel::error, "IAMF: reading mix"));
    EXPECT_TRUE(log.has(TALVENLogLevel::error, "IAMF: no frames"));
  }
  {  // a source that cannot be copied
    LogCapture log;
    EXPECT_FALSE(decodeIAMF(dir + "/missing.iamf", "7.1.4", dir + "/none.wav"));
    EXPECT_EQ(log.startingWith("IAMF: Quelle nicht kopierbar: ").size(), 1u);
  }
  {  // a tool that cannot be started
    tool("iamfdec", "exit 0", false);
    LogCapture log;
    EXPECT_FALSE(decodeIAMF(source, "7.1.4", dir + "/none.wav"));
    EXPECT_EQ(log.startingWith("IAMF: Decoder-Start fehlgeschlagen: ").size(), 1u);
  }
  EXPECT_EQ(decoderFolders(), before);
}

// The encoder gets exactly three arguments; the first .iamf by name is taken;
// a failure logs the last eight lines of what it printed.
TEST_F(IAMFTools, EncoderArgumentsOutputAndFailures) {
  const std::string out = dir + "/out/nested";
  tool("encoder_main", "printf x > \"" + out + "/b.iamf\"; printf x > \"" + out + "/a.IAMF\"; printf x > \"" + out +
                           "/0.txt\"");
  EXPECT_EQ(encodeIAMF(dir + "/bed_adm.wav", out, "base"), out + "/a.IAMF");
  EXPECT_EQ(argsOf("encoder_main"),
            (std::vector<std::string>{"--adm_filename=" + dir + "/bed_adm.wav",
                                      "--output_iamf_directory=" + out, "--adm_profile_version=base"}));
  {
    tool("encoder_main", "i=1; while [ $i -le 12 ]; do echo \"line $i\"; i=$((i+1)); done; exit 3");
    LogCapture log;
    EXPECT_EQ(encodeIAMF(dir + "/bed_adm.wav", dir + "/out3", "base"), std::nullopt);
    std::vector<std::string> expected{"IAMF: Encoder Exit 3"};
    for (int i = 5; i <= 12; ++i) expected.push_back("IAMF: line " + std::to_string(i));
    EXPECT_EQ(log.startingWith("IAMF: "), expected);
  }
  {
    tool("encoder_main", "echo done");
    LogCapture log;
    EXPECT_EQ(encodeIAMF(dir + "/bed_adm.wav", dir + "/empty", "base"), std::nullopt);
    EXPECT_EQ(log.startingWith("IAMF: "), (std::vector<std::string>{"IAMF: keine .iamf erzeugt", "IAMF: done"}));
  }
  {
    tool("encoder_main", "exit 0", false);
    LogCapture log;
    EXPECT_EQ(encodeIAMF(dir + "/bed_adm.wav", dir + "/empty", "base"), std::nullopt);
    EXPECT_EQ(log.startingWith("IAMF: Encoder-Start fehlgeschlagen: ").size(), 1u);
  }
}

// A cancel during a run ends the tool through the slot: the call returns
// nothing without a line, the tool's process is gone, the private folder too.
TEST_F(IAMFTools, CancelEndsTheRunningTool) {
  const std::string pidFile = dir + "/pid";
  tool("iamfdec", "echo $$ > '" + pidFile + ".tmp'; mv '" + pidFile + ".tmp' '" + pidFile + "'; exec sleep 600");
  const std::string source = dir + "/mix.iamf";
  std::ofstream(source) << "x";
  const QStringList before = decoderFolders();
  LogCapture log;
  bool decoded = true;
  std::thread job([&] { decoded = decodeIAMF(source, "7.1.4", dir + "/out.wav"); });
  ASSERT_TRUE(testenv::processEventsUntil([&] { return fs::exists(pidFile) && runningToolProcess().has_value(); }));
  const pid_t pid = std::stoi(readFile(pidFile));
  requestJobCancel();
  job.join();
  EXPECT_FALSE(decoded);
  EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid)));
  EXPECT_FALSE(runningToolProcess().has_value());
  EXPECT_TRUE(log.startingWith("IAMF: Decode").empty());
  EXPECT_EQ(decoderFolders(), before);
}

TEST(ToolRunner, ToolFolderAndOutputLines) {
  setTalvenToolFolder("");
  EXPECT_TRUE(talvenToolFolder().ends_with("/libexec/talven")) << talvenToolFolder();
  EXPECT_EQ(toolURL("no-such-tool"), std::nullopt);
  EXPECT_EQ(toolURL("../bin/sh"), std::nullopt);
  setTalvenToolFolder("/bin");
  EXPECT_EQ(toolURL("sh"), "/bin/sh");
  setTalvenToolFolder("");
  // Not UTF-8: no text at all.
  const TALVENToolRun bad = runTool("/bin/sh", {"-c", "printf 'a\\377b'; exit 7"});
  EXPECT_EQ(bad.exitStatus, 7);
  EXPECT_EQ(bad.output, "");
  const TALVENToolRun both = runTool("/bin/sh", {"-c", "echo out; echo err >&2"});
  EXPECT_EQ(both.output, "out\nerr\n");
  EXPECT_EQ(toolOutputLines("a\r\n\nb\n  \nc"), (std::vector<std::string>{"a", "b", "  ", "c"}));
}

}  // namespace iamf_tools_test
