// The hardware facts against the system's own tools, and the model's sources
// in the order they are tried.
#include "platform/system_info.h"
#include "support/test_env.h"
#include "syscheck/hardware_facts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace hardware_facts_test {

namespace fs = std::filesystem;

namespace {

// Takes newlines and spaces off the end only; leading ones stay.
std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// Makes the parent folders first, as the tests write deep paths into an empty root. The temporary
// stream closes before the function returns, so the bytes are there for the reader.
void writeFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

TEST(HardwareFacts, MatchWhatTheSystemToolsReport) {
  // Stops the test early: without the tool the output would hold no number and std::stoll below
  // would throw.
  ASSERT_TRUE(testenv::toolInstalled("lscpu"));
  ASSERT_TRUE(testenv::toolInstalled("nproc"));
  const TALVENHardwareFacts facts = hardwareFacts();

  // lscpu lists the processors online; nproc those this process may use, never more.
  const int64_t online = std::stoll(testenv::commandOutput("lscpu -b -p=CPU | grep -vc '^#'"));
  EXPECT_EQ(facts.cores, online);
  EXPECT_LE(std::stoll(testenv::commandOutput("nproc")), facts.cores);
  // Linux has this folder only on processors with two kinds of cores. Elsewhere every core must
  // count as a performance core.
  if (!fs::exists("/sys/devices/cpu_core/cpus")) {
    EXPECT_EQ(facts.perfCores, facts.cores);
  }
  EXPECT_GE(facts.perfCores, 1);

  const int64_t memTotalKB = std::stoll(testenv::commandOutput("awk '/^MemTotal:/ {print $2}' /proc/meminfo"));
  // The shift by 20 turns kB into whole GiB and rounds down: 16,300,000 kB gives 15.
  EXPECT_EQ(facts.ramGB, memTotalKB >> 20);

  // The shell reads the file itself, so quotes and escapes in the value are resolved as the format
  // intends.
  const std::string pretty =
      trimmed(testenv::commandOutput(". /etc/os-release && printf '%s' \"$PRETTY_NAME\""));
  EXPECT_EQ(facts.os, pretty + ", Linux " + trimmed(testenv::commandOutput("uname -r")));
  EXPECT_FALSE(facts.model.empty());
}

TEST(HardwareFacts, ModelComesFromTheFirmwareThenTheDeviceTreeElseUnknown) {
  struct Case {
    const char* name;
    std::string vendor, product, deviceTree;  // empty: the file is missing
    std::string model;
  };
  // The strings with a NUL state their length, 31 and 6, because a plain literal would end before
  // it. The expected models show that newline and NUL are stripped and that a vendor already in
  // the product is not put in front again.
  const Case cases[] = {
      {"vendor and product", "LENOVO\n", "21CB\n", "", "LENOVO 21CB"},
      {"product naming its vendor", "Dell Inc.\n", "Dell Inc. XPS 13\n", "", "Dell Inc. XPS 13"},
      {"product only", "", "Standard PC (Q35 + ICH9, 2009)\n", "", "Standard PC (Q35 + ICH9, 2009)"},
      {"device tree, NUL-ended", "", "", std::string("Raspberry Pi 5 Model B Rev 1.0\0", 31),
       "Raspberry Pi 5 Model B Rev 1.0"},
      {"firmware before device tree", "ACME\n", "Box\n", std::string("Board\0", 6), "ACME Box"},
      {"nothing", "", "", "", "unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A root for each case keeps the files of one from being found by the next.
    const fs::path root = testenv::scratchFolder(std::string("model-") + c.name);
    if (!c.vendor.empty()) writeFile(root / "sys/class/dmi/id/sys_vendor", c.vendor);
    if (!c.product.empty()) writeFile(root / "sys/class/dmi/id/product_name", c.product);
    if (!c.deviceTree.empty()) writeFile(root / "proc/device-tree/model", c.deviceTree);
    EXPECT_EQ(hardwareModel(root.string()), c.model);
  }
}

}  // namespace hardware_facts_test
