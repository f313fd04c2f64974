// Files from outside that once crashed the system, exhausted its memory, or
// were read wrongly, each a small fixture: every reader gives a clear result
// (a refusal, an error, or the right value) within bounded memory. Rows that
// could allocate without bound run in a child whose address space may grow by
// at most 1 GiB.
#include "analysis/file_loudness.h"
#include "core/audio_convert.h"
#include "core/folders.h"
#include "core/json_lenient.h"
#include "core/loudness_cache.h"
#include "core/manifest.h"
#include "core/package_cache.h"
#include "core/tlv_container.h"
#include "core/unzip.h"
#include "core/wav_chunks.h"
#include "engine/engine_fixture.h"
#include "engine/player_interface.h"
#include "support/address_space_limit.h"
#include "support/log_capture.h"
#include "support/wave_bytes.h"
#include "tlvd/side_entries.h"
#include "tlvd/stored_zip.h"
#include "tlvd_fixture.h"

#include <gtest/gtest.h>

#include <clocale>
#include <fstream>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>

namespace outside_input_test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using testenv::le;

std::string wave(const std::vector<testenv::WaveChunk>& chunks) { return testenv::waveBytes("RIFF", chunks); }

std::string pcm16Format(uint32_t rate) { return testenv::fmtBody(1, 1, rate, 16); }

// 16-bit mono audio of the given bytes at a rate the header claims.
std::string waveAt(uint32_t rate, size_t audioBytes) {
  return wave({{"fmt ", pcm16Format(rate), {}}, {"data", std::string(audioBytes, '\x10'), {}}});
}

// Runs fn in a child process whose address space may grow by at most 1 GiB
// beyond what the test process holds; the child must finish normally.
void withinOneGiBMore(const std::function<void()>& fn) {
  testenv::endsNormallyWithinAddressSpace([] { return testenv::heldAddressSpace() + (rlim_t{1} << 30); }, fn);
}

// Stands in for the offline scan: answers every measurement at once.
struct AnsweringScan {
  explicit AnsweringScan(float lufs) {
    scanProjectLoudness.fill([lufs](std::vector<TALVENScanTrack>, TALVENScanProgress, TALVENScanCompletion done,
                                    double) { done(lufs); });
  }
  ~AnsweringScan() { scanProjectLoudness.clear(); }
};

std::string jq(const std::string& filter, const QString& file) {
  return testenv::commandOutput("jq -c '" + filter + "' '" + file.toStdString() + "'");
}

// A ZIP written by Python's zipfile from a script's entries.
void pythonZip(const std::string& path, const std::string& entries) {
  ASSERT_EQ(testenv::runPython("import zipfile, warnings\nwarnings.simplefilter('ignore')\nz = zipfile.ZipFile('" +
                               path + "', 'w', zipfile.ZIP_DEFLATED, compresslevel=1)\n" + entries + "z.close()\n"),
            0);
}

template <typename Fn>
std::string thrown(Fn fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "nothing thrown";
}

struct Case {
  const char* name;
  std::function<void(const std::string& folder)> check;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class OutsideInput : public enginetest::EngineTest, public ::testing::WithParamInterface<Case> {};

TEST_P(OutsideInput, GivesAClearResult) {
  const std::string folder = tlvdtest::freshFolder("outside/" + std::to_string(::getpid()));
  GetParam().check(folder);
}

const Case cases[] = {
    {"de_DE cache round trip",
     [](const std::string& folder) {
       // Under a comma-decimal locale a stored -14.3 must read back as -14.3, not -14.
       const std::string before = std::setlocale(LC_ALL, nullptr);
       ASSERT_TRUE(std::setlocale(LC_ALL, "de_DE.UTF-8"));
       const QString song = QString::fromStdString(folder + "/song.tlv");
       tlvdtest::writeFile(song.toStdString(), "x");
       tlvdtest::writeFile(loudnessCacheFileURL().toStdString(),
                           "{\"" + packageCacheKey(song).toStdString() + "\": -14.3}");
       EXPECT_EQ(cachedLoudness(song), -14.3f);
       const QString other = QString::fromStdString(folder + "/other.tlv");
       tlvdtest::writeFile(other.toStdString(), "yy");
       AnsweringScan scan(-9.7f);
       measurePlayerItemLoudness(other, nullptr);
       std::setlocale(LC_ALL, before.c_str());
       EXPECT_EQ(jq("[.[]] | sort", loudnessCacheFileURL()), "[-14.3,-9.7]\n");
     }},
    {"NaN entry",
     [](const std::string& folder) {
       // One entry that is no loudness leaves the others usable; a measurement
       // that is no number is not stored (it would be written as null).
       const QString song = QString::fromStdString(folder + "/song.tlv");
       tlvdtest::writeFile(song.toStdString(), "x");
       tlvdtest::writeFile(loudnessCacheFileURL().toStdString(),
                           "{\"bad\": null, \"" + packageCacheKey(song).toStdString() + "\": -20.5, \"worse\": \"x\"}");
       EXPECT_EQ(cachedLoudness(song), -20.5f);
       const QString other = QString::fromStdString(folder + "/other.tlv");
       tlvdtest::writeFile(other.toStdString(), "yy");
       AnsweringScan scan(NAN);
       measurePlayerItemLoudness(other, nullptr);
       EXPECT_EQ(cachedLoudness(other), std::nullopt);
       AnsweringScan good(-11.0f);
       measurePlayerItemLoudness(other, nullptr);
       EXPECT_EQ(jq("[.[]] | sort", loudnessCacheFileURL()), "[-20.5,-11]\n");
     }},
    {"non-ASCII chunk id before data",
     [](const std::string& folder) {
       const std::string path = folder + "/foreign.wav";
       tlvdtest::writeFile(path, wave({{"fmt ", pcm16Format(48000), {}}, {"\x80\xfe\x01\x02", "abc", {}}, {"data", "0123", {}}}));
       const auto chunks = readWavChunks(path);
       ASSERT_TRUE(chunks);
       EXPECT_EQ(chunks->dataOffset, 12u + 24u + 12u + 8u);
       EXPECT_EQ(chunks->dataLength, 4u);
     }},
    {"empty data with trailing chunks",
     [](const std::string& folder) {
       const std::string path = folder + "/empty.wav";
       tlvdtest::writeFile(path, wave({{"fmt ", pcm16Format(48000), {}}, {"data", "", {}}, {"LIST", "INFOxyz", {}}}));
       EXPECT_TRUE(stripWavChunks(path));
       EXPECT_EQ(tlvdtest::readFile(path), wave({{"fmt ", pcm16Format(48000), {}}, {"data", "", {}}}));
     }},
    {"1 Hz and 10 Hz headers: file loudness",
     [](const std::string& folder) {
       tlvdtest::writeFile(folder + "/one.wav", waveAt(1, 40000));
       tlvdtest::writeFile(folder + "/ten.wav", waveAt(10, 400));
       withinOneGiBMore([&] {
         for (const char* name : {"/one.wav", "/ten.wav"}) {
           const TALVENLoudnessResult result = measureFileLoudness(folder + name);
           EXPECT_EQ(result.lufs, -70.0f);
           EXPECT_FALSE(result.err.empty());
         }
       });
     }},
    {"1 Hz header: conversion",
     [](const std::string& folder) {
       tlvdtest::writeFile(folder + "/one.wav", waveAt(1, 40000));
       withinOneGiBMore([&] {
         AudioConvertRequest request;
         request.source = folder + "/one.wav";
         request.destination = folder + "/out.wav";
         EXPECT_EQ(convertAudioFile(request), "convert_read_failed");
         EXPECT_FALSE(fs::exists(folder + "/out.wav"));
       });
     }},
    {"1 Hz track: prepare",
     [](const std::string&) {
       const fs::path package = enginetest::packageFolder("slow");
       tlvdtest::writeFile((package / "tracks" / "a.wav").string(), waveAt(1, 40000));
       enginetest::writeJsonFiles(package, enginetest::manifestJson("Slow", 1, 1),
                                  enginetest::spatialJson(json::array(
                                      {enginetest::track("a", "spatial_object", "tracks/a.wav")})));
       ASSERT_TRUE(talvenOpenDirectory(package.string()));
       withinOneGiBMore([] { EXPECT_FALSE(talvenPrepare()); });
     }},
    {"300,000-deep meta",
     [](const std::string&) {
       const std::string deep = std::string(300000, '[') + std::string(300000, ']');
       const std::string manifest =
           R"({"package": {"title": "t", "duration": 1}, "audio": {"codec": "wav", "total_tracks": 0}, "meta": )" +
           deep + "}";
       EXPECT_FALSE(parseLenientObject(manifest));
       EXPECT_NE(thrown([&] { decodeManifest(manifest); }).find("manifest.json: not valid JSON (nested deeper than 256"),
                 std::string::npos);
     }},
    {"1e400 in spatial.json",
     [](const std::string& folder) {
       const std::string overflowing =
           R"({"version": "1", "tracks": [{"id": "a", "filename": "a.wav", "name": "a", "type": "spatial_object",)"
           R"( "initial_volume": 1e400}]})";
       // The package: a decoding error that names its document.
       tlvdtest::writeFile(folder + "/manifest.json", enginetest::manifestJson("t", 1, 1).dump());
       tlvdtest::writeFile(folder + "/spatial.json", overflowing);
       EXPECT_NE(thrown([&] { readPackageFolderDocuments(folder); }).find("spatial.json: not valid JSON"),
                 std::string::npos);
       // The streamable package's side entry: nothing, never an exception.
       const std::string tlvd = folder + "/x.tlvd";
       ASSERT_TRUE(writeStoredZip({TLVZipEntry::fromBytes("spatial.json", tlvdtest::bytesOf(overflowing))}, tlvd));
       EXPECT_FALSE(talvenLoadSpatialFromTlvd(tlvd));
     }},
    {"deflated 2 GiB entry",
     [](const std::string& folder) {
       // 2 GiB of blanks deflate to about 2 MB (one fully flushed 1 MiB block,
       // repeated); read as a document, they are refused unread.
       const std::string tlv = folder + "/big.tlv";
       ASSERT_EQ(testenv::runPython(R"(import struct, zlib
c = zlib.compressobj(1, zlib.DEFLATED, -15)
block = c.compress(b' ' * (1 << 20)) + c.flush(zlib.Z_FULL_FLUSH)
data = block * 2048 + b'\x03\x00'  # a final empty fixed-Huffman block
name = b'manifest.json'
local = struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0, 8, 0, 0, 0, len(data), 1 << 31, len(name), 0)
central = struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 20, 20, 0, 8, 0, 0, 0, len(data), 1 << 31,
                      len(name), 0, 0, 0, 0, 0, 0) + name
end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 1, 1, len(central), len(local) + len(name) + len(data), 0)
open(')" + tlv + R"(', 'wb').write(local + name + data + central + end)
)"),
                 0);
       withinOneGiBMore([&] {
         const TALVENPackageArchive archive(tlv);
         EXPECT_NE(thrown([&] { readPackageDocuments(archive); }).find("manifest.json: larger than"),
                   std::string::npos);
       });
       // An entry that inflates beyond the size it declares stops the unpacking, which
       // takes away what it had written.
       const std::string bomb = folder + "/bomb.tlv";
       pythonZip(bomb, "z.writestr('manifest.json', b'\\0' * (1 << 24))\n");
       std::string bytes = tlvdtest::readFile(bomb);
       for (size_t at = 0; (at = bytes.find("manifest.json", at)) != std::string::npos; at += 13) {
         const bool local = bytes.compare(at - 30, 4, "PK\x03\x04") == 0;
         bytes.replace(at - (local ? 8 : 22), 4, le(1000, 4));  // the uncompressed size
       }
       tlvdtest::writeFile(bomb, bytes);
       const std::string target = folder + "/unpacked";
       EXPECT_EQ(thrown([&] { talvenUnzip(QString::fromStdString(bomb), QString::fromStdString(target)); }),
                 "Unzip failed: unzip returned 2");
       EXPECT_FALSE(fs::exists(target + "/manifest.json"));
     }},
    {"50 MB nested spatial.json",
     [](const std::string& folder) {
       tlvdtest::writeFile(folder + "/manifest.json", enginetest::manifestJson("t", 1, 1).dump());
       tlvdtest::writeFile(folder + "/spatial.json", std::string(50'000'000, '['));
       withinOneGiBMore([&] {
         EXPECT_NE(thrown([&] { readPackageFolderDocuments(folder); }).find("spatial.json: not valid JSON (nested"),
                   std::string::npos);
       });
     }},
    {"duplicate manifest.json",
     [](const std::string& folder) {
       const std::string tlv = folder + "/twice.tlv";
       pythonZip(tlv, "z.writestr('manifest.json', '{\"package\": {\"title\": \"shown\"}}')\n"
                      "z.writestr('spatial.json', '{}')\n"
                      "z.writestr('./manifest.json', '{\"package\": {\"title\": \"played\"}}')\n");
       EXPECT_NE(thrown([&] { TALVENPackageArchive archive(tlv); }).find("doppelt"), std::string::npos);
       EXPECT_EQ(thrown([&] { talvenUnzip(QString::fromStdString(tlv), QString::fromStdString(folder + "/u")); }),
                 "Unzip failed: unzip returned 3");
       const std::string tlvd = folder + "/twice.tlvd";
       ASSERT_TRUE(writeStoredZip({TLVZipEntry::fromBytes("manifest.json", tlvdtest::bytesOf("{}")),
                                   TLVZipEntry::fromBytes("manifest.json", tlvdtest::bytesOf("{\"a\": 1}"))},
                                  tlvd));
       EXPECT_FALSE(readZipDirectory(tlvd));
     }},
    {"planted foreign-owned temp base",
     [](const std::string& folder) {
       const std::string planted = folder + "/talven-" + std::to_string(::geteuid());
       fs::create_directories(planted);
       // Owned by another user where the test may hand it over, else open to everyone.
       if (::geteuid() == 0)
         ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
       else
         fs::permissions(planted, fs::perms::all);
       LogCapture log;
       EXPECT_EQ(privateFolderIn(QString::fromStdString(folder + "/"),
                                 QStringLiteral("talven-") + QString::number(::geteuid())),
                 std::nullopt);
       EXPECT_EQ(log.startingWith("Temp-Ordner verweigert").size(), 1u);
     }},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, OutsideInput, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& row) {
                           std::string name;
                           for (const char c : std::string(row.param.name))
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           return name;
                         });

}  // namespace

}  // namespace outside_input_test
