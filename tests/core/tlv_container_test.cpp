#include "core/json_strict.h"
#include "core/tlv_container.h"
#include "support/test_env.h"

#include <QDir>
#include <gtest/gtest.h>

#include <fstream>

namespace tlv_container_test {

namespace fs = std::filesystem;

namespace {

const char* kManifest = R"({"tlv_version": "1.0", "package": {"title": "Demo", "duration": 2.5},
                            "audio": {"codec": "wav", "total_tracks": 1}, "meta": {}})";
const char* kSpatial = R"({"version": "1.5", "tracks": [{"id": "trk_00000001", "filename": "tracks/a.wav",
    "name": "A", "type": "spatial_object", "initial_volume": 0.8}], "movements": [],
    "environment": {"reverb_preset": "mediumRoom", "reverb_mix": 0.3, "fold_law": -3}})";

void writeFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A fresh project folder with both documents, one track file and a cover.
fs::path makeProject(const std::string& name) {
  const fs::path root = fs::path(testenv::scratchRoot().toStdString()) / "container" / name;
  fs::remove_all(root);
  writeFile(root / "project" / "manifest.json", kManifest);
  writeFile(root / "project" / "spatial.json", kSpatial);
  writeFile(root / "project" / "tracks" / "a.wav", std::string("RIFF\0\0\0\0WAVE", 12) + std::string(5000, 'x'));
  writeFile(root / "project" / "cover.png", "png");
  return root;
}

int zipFolder(const fs::path& folder, const fs::path& target, const char* options) {
  return testenv::run("cd '" + folder.string() + "' && zip -q " + options + " '" + target.string() + "' . 2>&1");
}

template <typename Read>
void expectError(Read read, TALVENError::Kind kind, const std::string& message) {
  try {
    read();
    ADD_FAILURE() << "no error";
  } catch (const TALVENError& e) {
    EXPECT_EQ(e.kind(), kind);
    EXPECT_EQ(e.message(), message);
  }
}

}  // namespace

// Archives made by Info-ZIP (stored, and deflated as another tool may write them) read in process.
TEST(TlvContainer, ReadsArchivesOfAnotherTool) {
  ASSERT_TRUE(testenv::toolInstalled("zip"));
  const fs::path root = makeProject("infozip");
  for (const char* options : {"-0 -r", "-r"}) {
    SCOPED_TRACE(options);
    const fs::path tlv = root / (std::string(options) == "-r" ? "deflated.tlv" : "stored.tlv");
    ASSERT_EQ(zipFolder(root / "project", tlv, options), 0);
    const TALVENPackageArchive archive(tlv);
    const auto names = archive.entryNames();
    EXPECT_NE(std::ranges::find(names, "tracks/"), names.end());
    EXPECT_TRUE(archive.contains("tracks/a.wav"));
    EXPECT_EQ(archive.read("tracks/a.wav").size(), 12u + 5000u);
    const TALVENPackageDocuments documents = readPackageDocuments(archive);
    EXPECT_EQ(documents.manifest.package.title, "Demo");
    ASSERT_EQ(documents.spatial.tracks.size(), 1u);
    EXPECT_EQ(documents.spatial.tracks[0].filename, "tracks/a.wav");
  }
}

// Our archive: every entry stored, named without the folder, accepted by unzip -t, and read back.
TEST(TlvContainer, WritesStoredArchive) {
  const fs::path root = makeProject("write");
  const fs::path tlv = root / "out.tlv";
  writeFile(tlv, "an older file that is not a zip");
  writePackageArchive(root / "project/", tlv);

  const TALVENPackageArchive archive(tlv);
  const std::vector<std::string> expected{"tracks/", "cover.png", "manifest.json", "spatial.json", "tracks/a.wav"};
  EXPECT_EQ(archive.entryNames(), expected);
  EXPECT_EQ(readPackageDocuments(archive).manifest.package.title, "Demo");

  ASSERT_TRUE(testenv::toolInstalled("unzip"));
  std::string out;
  EXPECT_EQ(testenv::run("unzip -t '" + tlv.string() + "'", &out), 0);
  EXPECT_NE(out.find("No errors detected"), std::string::npos) << out;
  out.clear();
  // zipinfo -v names the compression method of each entry.
  ASSERT_EQ(testenv::run("zipinfo -v '" + tlv.string() + "' | grep 'compression method'", &out), 0);
  EXPECT_EQ(out.find("deflated"), std::string::npos) << out;
  EXPECT_NE(out.find("none (stored)"), std::string::npos) << out;
}

// Every byte comes back as it went in: a file larger than the copy's pieces, an
// empty one, a non-ASCII name and nested folders, judged by unzip; nothing of the
// build is left beside the target.
TEST(TlvContainer, StoredArchiveKeepsEveryByte) {
  const fs::path root = makeProject("bytes");
  std::string large(9 * 1024 * 1024 + 3, '\0');
  uint32_t seed = 12345;
  for (char& c : large) c = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
  writeFile(root / "project" / "tracks" / "gro\u00dfe.wav", large);
  writeFile(root / "project" / "empty.txt", "");
  writeFile(root / "project" / "a" / "b" / "c.txt", "nested");
  const fs::path tlv = root / "out.tlv";
  writePackageArchive(root / "project", tlv);

  ASSERT_TRUE(testenv::toolInstalled("unzip"));
  std::string out;
  EXPECT_EQ(testenv::run("unzip -t '" + tlv.string() + "'", &out), 0);
  EXPECT_NE(out.find("No errors detected"), std::string::npos) << out;
  out.clear();
  EXPECT_EQ(testenv::run("unzip -Z1 '" + tlv.string() + "'", &out), 0);
  EXPECT_NE(out.find("tracks/gro\u00dfe.wav"), std::string::npos) << out;
  EXPECT_EQ(testenv::run("cd '" + root.string() + "' && unzip -q out.tlv -d unpacked && diff -r project unpacked"), 0);
  for (const fs::directory_entry& entry : fs::directory_iterator(root))
    EXPECT_EQ(entry.path().extension(), entry.is_directory() ? "" : ".tlv") << entry.path();
}

TEST(TlvContainer, LeavesOutLinksAndNeedsFiles) {
  const fs::path root = makeProject("links");
  writeFile(root / "secret.txt", "outside");
  fs::create_symlink(root / "secret.txt", root / "project" / "tracks" / "link.wav");
  const fs::path tlv = root / "out.tlv";
  writePackageArchive(root / "project", tlv);
  EXPECT_FALSE(TALVENPackageArchive(tlv).contains("tracks/link.wav"));

  fs::create_directories(root / "empty" / "tracks");
  EXPECT_THROW(writePackageArchive(root / "empty", tlv), std::runtime_error);
  EXPECT_TRUE(TALVENPackageArchive(tlv).contains("manifest.json"));  // the earlier archive is whole
  EXPECT_THROW(writePackageArchive(root / "missing", tlv), std::runtime_error);
}

TEST(TlvContainer, ReadingFailures) {
  const fs::path root = makeProject("failures");
  using K = TALVENError::Kind;
  expectError([&] { TALVENPackageArchive archive(root / "none.tlv"); }, K::fileNotFound,
              "File not found: " + (root / "none.tlv").string());
  writeFile(root / "junk.tlv", "not a zip at all");
  EXPECT_THROW(TALVENPackageArchive{root / "junk.tlv"}, TALVENError);
  try {
    TALVENPackageArchive archive(root / "junk.tlv");
  } catch (const TALVENError& e) {
    EXPECT_EQ(e.kind(), K::unzipFailed);
  }

  // Documents missing at the root, in an archive and in a folder.
  fs::remove(root / "project" / "spatial.json");
  writePackageArchive(root / "project", root / "nospatial.tlv");
  expectError([&] { readPackageDocuments(TALVENPackageArchive(root / "nospatial.tlv")); }, K::invalidFormat,
              "Invalid format: spatial.json not found");
  expectError([&] { readPackageFolderDocuments(root / "project"); }, K::invalidFormat,
              "Invalid format: spatial.json not found");
  // A document over 64 MiB is refused without being read (the file here is sparse).
  fs::resize_file(root / "project" / "manifest.json", (64 << 20) + 1);
  expectError([&] { readPackageFolderDocuments(root / "project"); }, K::invalidFormat,
              "Invalid format: manifest.json larger than 64 MiB");
  fs::remove(root / "project" / "manifest.json");
  expectError([&] { readPackageFolderDocuments(root / "project"); }, K::invalidFormat,
              "Invalid format: manifest.json not found");

  // An archive whose entries carry the folder's name has no documents at its root.
  ASSERT_TRUE(testenv::toolInstalled("zip"));
  const fs::path nested = makeProject("nested");
  ASSERT_EQ(testenv::run("cd '" + nested.string() + "' && zip -q -0 -r nested.tlv project"), 0);
  expectError([&] { readPackageDocuments(TALVENPackageArchive(nested / "nested.tlv")); }, K::invalidFormat,
              "Invalid format: manifest.json not found");
}

// A damaged entry is a failure, never a shorter or altered document.
TEST(TlvContainer, DamagedEntryFails) {
  const fs::path root = makeProject("damaged");
  const fs::path tlv = root / "out.tlv";
  writePackageArchive(root / "project", tlv);
  std::fstream file(tlv, std::ios::in | std::ios::out | std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const size_t at = bytes.find(std::string(100, 'x'));
  ASSERT_NE(at, std::string::npos);
  file.seekp(static_cast<std::streamoff>(at + 50));
  file.put('y');
  file.close();

  const TALVENPackageArchive archive(tlv);
  EXPECT_EQ(readPackageDocuments(archive).manifest.package.title, "Demo");
  try {
    archive.read("tracks/a.wav");
    ADD_FAILURE() << "damaged entry was read";
  } catch (const TALVENError& e) {
    EXPECT_EQ(e.kind(), TALVENError::Kind::unzipFailed);
    EXPECT_TRUE(e.message().starts_with("Unzip failed: tracks/a.wav: ")) << e.message();
  }
}

TEST(TlvContainer, FolderDocumentsDecodeStrictly) {
  const fs::path root = makeProject("folder");
  EXPECT_EQ(readPackageFolderDocuments(root / "project").spatial.environment.reverbPreset, "mediumRoom");
  writeFile(root / "project" / "spatial.json", R"({"version": "1.5", "tracks": [], "movements": []})");
  try {
    readPackageFolderDocuments(root / "project");
    FAIL();
  } catch (const TALVENDecodingError& e) {
    EXPECT_EQ(e.path(), "spatial.json: environment");
  }
}

TEST(TlvContainer, PackageFileTest) {
  const fs::path root = makeProject("names");
  writeFile(root / "Song.TLV", "x");
  writeFile(root / "Song.tlvd", "x");
  EXPECT_TRUE(talvenIsPackageFile(root / "Song.TLV"));
  EXPECT_FALSE(talvenIsPackageFile(root / "Song.tlvd"));
  EXPECT_FALSE(talvenIsPackageFile(root / "Missing.tlv"));
}

}  // namespace tlv_container_test
