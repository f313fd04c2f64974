// FFmpeg is opened when a file first needs it: no executable of the project
// names its libraries, so a process that never decodes or encodes through it
// starts without mapping them and the hundred-odd libraries they pull in.
#include "platform/audio_file.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ffmpeg_on_demand_test {
namespace {

std::string ownExecutable() {
  char path[4096] = {};
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

std::string mappedFiles() {
  std::ifstream maps("/proc/self/maps");
  std::ostringstream text;
  text << maps.rdbuf();
  return text.str();
}

TEST(FFmpegOnDemand, TheLibrariesLoadOnlyWhenAFileNeedsThem) {
  // The loader's own view of what starting this program maps.
  const std::string startup = testenv::commandOutput("ldd '" + ownExecutable() + "'");
  ASSERT_NE(startup.find("libc.so"), std::string::npos) << startup;
  for (const char* library : {"libavformat", "libavcodec", "libavutil", "libswresample", "libswscale", "libx265"})
    EXPECT_EQ(startup.find(library), std::string::npos) << library << " is mapped at start:\n" << startup;

  // An ALAC file goes through FFmpeg both ways, which opens it in this process.
  const std::string path = testenv::scratchFolder("ffmpeg_on_demand") + "/tone.m4a";
  AudioFileWriteSettings settings;
  settings.container = AudioContainer::mp4;
  settings.bitsPerChannel = 16;
  std::string error;
  auto writer = AudioFileWriter::create(path, settings, &error);
  ASSERT_TRUE(writer) << error;
  std::vector<float> left(4800, 0.25f), right(4800, -0.25f);
  const float* channels[] = {left.data(), right.data()};
  ASSERT_TRUE(writer->write(channels, 4800));
  ASSERT_TRUE(writer->close(&error)) << error;

  auto reader = AudioFileReader::open(path, &error);
  ASSERT_TRUE(reader) << error;
  EXPECT_EQ(reader->length(), 4800);
  std::vector<float> back(4800 * 2);
  float* planes[] = {back.data(), back.data() + 4800};
  EXPECT_EQ(reader->read(planes, 4800), 4800);
  EXPECT_FLOAT_EQ(back[100], 0.25f);
  EXPECT_FLOAT_EQ(back[4800 + 100], -0.25f);
  EXPECT_NE(mappedFiles().find("libavformat.so"), std::string::npos);
}

bool askAtFinalisation = false;

// Runs among the program's own destructors, after exit has begun.
__attribute__((destructor)) void askForACodecWhileExiting() {
  if (!askAtFinalisation) return;
  std::printf("decoder %s\n", avcodec_find_decoder(AV_CODEC_ID_PCM_S16LE) ? "found" : "unavailable");
  std::fflush(stdout);
}

// A thread that first needs FFmpeg while the program exits must not open it:
// the shared libraries' destructors have run by then, and opening FFmpeg would
// run those of its dependencies (OpenMP) a second time, which aborts the exit.
TEST(FFmpegOnDemand, NothingOpensOnceTheProgramExits) {
  if (std::getenv("TALVEN_FFMPEG_AT_EXIT")) {
    askAtFinalisation = true;  // this process is the child below
    return;
  }
  const std::string out = testenv::commandOutput("TALVEN_FFMPEG_AT_EXIT=1 '" + ownExecutable() +
                                                 "' --gtest_filter=FFmpegOnDemand.NothingOpensOnceTheProgramExits "
                                                 "2>&1; echo status=$?");
  EXPECT_NE(out.find("decoder unavailable"), std::string::npos) << out;
  EXPECT_NE(out.find("status=0"), std::string::npos) << out;
}

}  // namespace
}  // namespace ffmpeg_on_demand_test
