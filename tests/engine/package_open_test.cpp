// Opening and closing packages, and every failure of open and prepare as the
// player interface reports it.
#include "core/packed_folder.h"
#include "engine/player_interface.h"
#include "engine/track_read_ahead.h"
#include "engine_fixture.h"

#include "support/address_space_limit.h"
#include "support/zip_fixture.h"

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

namespace enginetest::package_open_test {
namespace {

// Builds small packages, opens, prepares and closes them through the player interface, and checks
// what each step leaves behind. An archive is unpacked into its own folder under tempBase(), and
// extractedPath and extractedIsTemp tell close which folder it holds and whether to delete it. A
// folder opened directly, or one recognised as the unchanged source of the archive, is read in
// place and has to survive close. The failure tests compare the return value, the error handed to
// onError, the log and the leftover folders, since a failed open must leave neither an unpack
// folder nor a half-replaced package. Much of the state is global, so the order of filling
// callbacks, opening, preparing and closing matters in each test.
class PackageOpenTest : public EngineTest {
 public:
  // A package folder with one mono track of 0.1 s.
  fs::path monoPackage(const std::string& name) {
    const fs::path folder = packageFolder(name);
    // One tone entry makes one channel. The in-place test measures this 440 Hz tone at amplitude
    // 0.1 again after prepare, so a change here has to be carried over there.
    writeWav(folder / "tracks" / "a.wav", {{440, 0.1f}}, 4800);
    // The manifest claims 754.5 s although the audio lasts 0.1 s. A test that reads 754.5 back
    // therefore proves that the duration comes from the manifest and not from the file.
    writeJsonFiles(folder, manifestJson("Night Drive", 754.5, 1),
                   spatialJson(json::array({track("a", "spatial_object", "tracks/a.wav")})));
    return folder;
  }
};

TEST_F(PackageOpenTest, OpensAnInfoZipPackageIntoItsOwnFolderAndCloseRemovesIt) {
  const fs::path archive = zipFolder(monoPackage("drive"));
  std::vector<TALVENState> states;
  onStateChange.fill([&](TALVENState s) { states.push_back(s); });

  ASSERT_TRUE(talvenOpen(archive.string()));
  // The whole sequence is compared, so an extra or repeated state during the open fails as well as
  // a missing one.
  EXPECT_EQ(states, (std::vector<TALVENState>{TALVENState::loading, TALVENState::stopped}));
  EXPECT_EQ(playerTitle, "Night Drive");
  EXPECT_EQ(transportDuration.load(), 754.5);
  EXPECT_EQ(playerTrackCount, 1);
  EXPECT_EQ(playerPackageURL, archive.string());
  EXPECT_FALSE(logLinesWith("Opening: drive.tlv").empty());
  EXPECT_FALSE(logLinesWith("Opened: Night Drive (1 tracks)").empty());

  // Copied before close, because the path is needed afterwards to check that the folder is gone
  // and that the next open picks another one.
  const fs::path first = *engine().extractedPath;
  EXPECT_TRUE(engine().extractedIsTemp);
  EXPECT_EQ(first.parent_path(), tempBase());
  const std::string uuid = first.filename().string();
  // 36 characters are the text form of a UUID: 32 hex digits and 4 hyphens. The next check
  // compares the name with its own upper-case form, so lower-case hex digits would fail.
  EXPECT_EQ(uuid.size(), 36u);
  EXPECT_EQ(uuid, QString::fromStdString(uuid).toUpper().toStdString());
  EXPECT_TRUE(fs::is_regular_file(first / "tracks" / "a.wav"));

  engine().close();
  EXPECT_FALSE(fs::exists(first));
  // The same archive opened again must get a new folder name. Reusing the first name would let
  // leftovers of one open mix with the files of the next.
  ASSERT_TRUE(talvenOpen(archive.string()));
  EXPECT_NE(*engine().extractedPath, first.string());
  engine().close();
  EXPECT_TRUE(tempFolderEntries().empty());
  EXPECT_EQ(playerTitle, std::nullopt);
  EXPECT_EQ(transportDuration.load(), 0.0);
  EXPECT_EQ(playerTrackCount, 0);
}

// The package packed last from a folder is read from that folder while
// neither has changed; any change and it is unpacked like any other package.
TEST_F(PackageOpenTest, APackageJustPackedFromAnUnchangedFolderIsReadInPlace) {
  struct Case {
    const char* name;
    // Runs after the folder has been remembered as packed and before the open, which is the window
    // in which a difference has to be noticed.
    std::function<void(const fs::path& folder, const fs::path& archive)> change;
    bool inPlace;
  };
  const std::vector<Case> cases = {
      {"unchanged", [](const fs::path&, const fs::path&) {}, true},
      {"track rewritten, same size",
       [](const fs::path& folder, const fs::path&) { writeWav(folder / "tracks" / "a.wav", {{880, 0.1f}}, 4800); },
       false},
      {"file added", [](const fs::path& folder, const fs::path&) { writeText(folder / "tracks" / "b.txt", "b"); },
       false},
      {"file removed", [](const fs::path& folder, const fs::path&) { fs::remove(folder / "tracks" / "a.wav"); },
       false},
      {"package replaced",
       [this](const fs::path&, const fs::path& archive) {
         // Here the source folder stays untouched and the archive at the remembered path gets
         // other content, so the archive has to be compared too and not just the folder.
         fs::copy_file(zipFolder(monoPackage("other")), archive, fs::copy_options::overwrite_existing);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = monoPackage("packed");
    // Taken after monoPackage has written the folder and before the case's change, so the stamp
    // describes what goes into the archive.
    std::optional<TALVENFolderStamp> stamp = stampFolder(folder);
    ASSERT_TRUE(stamp);
    startTrackReadAhead(folder, *stamp);  // the tracks are read while the package is written
    const fs::path archive = zipFolder(folder);
    // The stamp is moved away here, so the read-ahead above, which also needs it, has to be
    // started first.
    rememberPackedFolder(archive, folder, std::move(*stamp));
    c.change(folder, archive);

    ASSERT_TRUE(talvenOpen(archive.string()));
    EXPECT_EQ(playerPackageURL, archive.string());
    // False means the open works on the user's own folder. If the flag were true in that case,
    // close would delete the source of the package.
    EXPECT_EQ(engine().extractedIsTemp, !c.inPlace);
    // Holds for both outcomes: an open that reads in place uses the read-ahead, and one that
    // unpacks has to drop it, or the buffers would stay in memory for a folder nobody plays.
    EXPECT_TRUE(takeTrackReadAhead(folder).empty()) << "the open took the read-ahead or freed it";
    if (c.inPlace) {
      EXPECT_EQ(engine().extractedPath, folder.string());
      ASSERT_TRUE(talvenPrepare());
      ASSERT_TRUE(engine().audioBuffers.contains("a"));
      // 0.1 s of 440 Hz is 44 whole periods in 4800 frames, so the measured amplitude has no error
      // from a cut period and the tolerance can be as tight as 0.001.
      EXPECT_NEAR(toneAmplitude(engine().audioBuffers["a"]->channels[0], 440, 0, 4800), 0.1, 1e-3);
    }
    engine().close();
    // Checked for the unpacked cases as well: close removes the unpack folder there, and the
    // packed folder beside it must remain.
    EXPECT_TRUE(fs::is_regular_file(folder / "manifest.json"));
    EXPECT_TRUE(tempFolderEntries().empty());
  }
}

// Covers the direct route, where no archive exists at all. The package is prepared before it is
// closed, so close also has a loaded graph to take down while the folder must stay.
TEST_F(PackageOpenTest, OpeningAFolderNeverDeletesIt) {
  const fs::path folder = monoPackage("folder");
  ASSERT_TRUE(talvenOpenDirectory(folder.string()));
  EXPECT_FALSE(engine().extractedIsTemp);
  EXPECT_FALSE(logLinesWith("Opening (streaming, kein Unzip): folder").empty());
  EXPECT_FALSE(logLinesWith("Opened (dir): Night Drive (1 tracks)").empty());
  ASSERT_TRUE(talvenPrepare());
  engine().close();
  EXPECT_TRUE(fs::is_regular_file(folder / "manifest.json"));
  EXPECT_TRUE(fs::is_regular_file(folder / "tracks" / "a.wav"));
}

// A package whose spatial.json does not decode replaces nothing of the package
// that is open: its manifest, its scene and its folder stay.
TEST_F(PackageOpenTest, AFailedOpenKeepsThePreviousPackage) {
  ASSERT_TRUE(talvenOpen(zipFolder(monoPackage("kept")).string()));
  const std::string folder = *engine().extractedPath;
  const fs::path broken = monoPackage("broken");
  // This is valid JSON with a string where the track array belongs, so decoding fails and not
  // parsing. The manifest is fine and carries another title, which would show up below if the
  // engine took it over before spatial.json had been decoded.
  writeJsonFiles(broken, manifestJson("Broken", 1, 1), json{{"tracks", "none"}});
  // Both routes are tried with the same broken content: the archive goes through unpacking, the
  // folder is read directly. The file extension picks the matching call below.
  for (const fs::path& path : {zipFolder(broken), broken}) {
    SCOPED_TRACE(path.string());
    EXPECT_FALSE(path.extension() == ".tlv" ? talvenOpen(path.string()) : talvenOpenDirectory(path.string()));
    EXPECT_EQ(engine().manifest->package.title, "Night Drive");
    ASSERT_EQ(engine().spatial->tracks.size(), 1u);
    EXPECT_EQ(engine().extractedPath, folder);
    EXPECT_TRUE(engine().extractedIsTemp);
  }
  // Preparing after the failed opens reads the track file of the first package, which proves that
  // its folder still has its content and not just its name in extractedPath.
  ASSERT_TRUE(talvenPrepare());
}

// Close must work without a package: it still sends an empty level list, so a meter does not keep
// its last values, but it reports no state change because the state was never left.
TEST_F(PackageOpenTest, CloseOfAnEmptyEngineClearsTheLevelsAndKeepsTheState) {
  int stateCalls = 0, levelCalls = 0;
  onStateChange.fill([&](TALVENState) { ++stateCalls; });
  onSpeakerLevels.fill([&](const std::vector<float>& levels) {
    EXPECT_TRUE(levels.empty());
    ++levelCalls;
  });
  engine().close();
  EXPECT_EQ(stateCalls, 0);
  EXPECT_GE(levelCalls, 1);
  EXPECT_FALSE(logLinesWith("Closing...").empty());
  // The engine's own prepare throws, whereas talvenPrepare turns a failure into false, so this
  // call has to go to the engine directly to see the exception.
  EXPECT_THROW(engine().prepare(), TALVENError);
}

// A folder without a manifest makes talvenOpenDirectory return false and write a log line, but
// onError stays silent, unlike a failed talvenOpen. The folder itself must still exist afterwards.
TEST_F(PackageOpenTest, FolderWithoutManifestFailsWithoutAnErrorReport) {
  const fs::path folder = packageFolder("empty");
  int errors = 0;
  onError.fill([&](const TALVENError&) { ++errors; });
  EXPECT_FALSE(talvenOpenDirectory(folder.string()));
  EXPECT_EQ(errors, 0);
  EXPECT_FALSE(logLinesWith("openDirectory failed: Invalid format: manifest.json not found").empty());
  EXPECT_TRUE(fs::exists(folder));
}

// Bytes of the files under a folder (0 when it is gone).
uint64_t bytesUnder(const fs::path& folder) {
  uint64_t bytes = 0;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code sizeError;
    if (it->is_regular_file(sizeError)) bytes += it->file_size(sizeError);
  }
  return bytes;
}

// A package whose spatial.json is 1 GiB of deflated zeros (about 1 MiB in the
// archive): refused before it is unpacked, so the unpack folder never holds more
// than the document limit, polled while the open runs, and nothing afterwards.
TEST_F(PackageOpenTest, ADeflateBombNeverFillsTheUnpackFolder) {
  // Supplies a real manifest and a real track, so that the oversized spatial.json is the one
  // unusual entry of the archive.
  const fs::path folder = monoPackage("bomb");
  const QString archive = QString::fromStdString(folder.string() + ".tlv");
  const auto bytesOf = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // 1 << 30 is 1,073,741,824 bytes once unpacked.
  makeZeroBomb(archive, "spatial.json", uint64_t{1} << 30,
               {{"manifest.json", bytesOf(folder / "manifest.json")}, {"tracks/a.wav", bytesOf(folder / "tracks" / "a.wav")}});
  std::vector<TALVENError> errors;
  onError.fill([&](const TALVENError& e) { errors.push_back(e); });

  std::atomic<bool> done{false};
  // Just the watching thread writes this value, so a separate load and store are enough to keep
  // the maximum. It is atomic because another thread reads it.
  std::atomic<uint64_t> most{0};
  std::thread watch([&] {
    while (!done.load()) {
      most.store(std::max(most.load(), bytesUnder(tempBase())));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  // EXPECT and not ASSERT: an early return here would destroy a thread that has not been joined,
  // and that ends the whole process.
  EXPECT_FALSE(talvenOpen(archive.toStdString()));
  // The flag ends the polling loop and join waits for its last pass, so the maximum read below is
  // final.
  done = true;
  watch.join();
  // Bounds the folder during the open, while the next check covers the time after it. An engine
  // that unpacked everything and then cleaned up would pass that one and could fail here.
  EXPECT_LE(most.load(), kPackageDocumentMaxBytes);
  EXPECT_TRUE(tempFolderEntries().empty());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].message(), "Unzip failed: unzip returned 3");
}

// Each broken package, opened and prepared through the player interface, gives
// the Part's error once through onError, and leaves no unpack folder behind.
TEST_F(PackageOpenTest, EveryFailureReachesOnErrorAndLeavesNoFolder) {
  struct Case {
    std::string name;
    // Called inside the loop and not while the table is built, so each archive is made right
    // before it is opened.
    std::function<fs::path(PackageOpenTest&)> make;  // the path handed to talvenOpen
    bool opens;                                      // the failure comes from prepare
    TALVENError::Kind kind;
    std::string message;  // exact, or the beginning when it ends with "…"
  };
  // Turns an edit of a valid package folder into a maker of the finished archive. Name and edit
  // are captured by value, because the returned function is stored in the table and outlives the
  // arguments of this call.
  const auto broken = [](const std::string& name, const std::function<void(const fs::path&)>& edit) {
    return [name, edit](PackageOpenTest& t) {
      const fs::path folder = t.monoPackage(name);
      edit(folder);
      return zipFolder(folder);
    };
  };
  // Beside the temporary base, two levels above an unpack folder.
  const fs::path outside = tempBase().parent_path() / "outside.wav";
  writeWav(outside, {{440, 0.1f}}, 480);
  // Changes just the name in the document. The track tracks/a.wav stays in the package, so nothing
  // but the named path can cause the error.
  const auto withTrackFile = [](const std::string& file) {
    return [file](const fs::path& folder) {
      writeJsonFiles(folder, manifestJson("Night Drive", 1, 1),
                     spatialJson(json::array({track("a", "spatial_object", file)})));
    };
  };

  const std::vector<Case> cases = {
      {"missing package", [](PackageOpenTest&) { return fs::path("/nowhere/gone.tlv"); }, false,
       TALVENError::Kind::fileNotFound, "File not found: /nowhere/gone.tlv"},
      {"not a ZIP",
       [](PackageOpenTest&) {
         const fs::path p = packageFolder("junk").string() + ".tlv";
         writeText(p, "this is no archive");
         return p;
       },
       false, TALVENError::Kind::unzipFailed, "Unzip failed: unzip returned 9"},
      {"no manifest.json", broken("nomanifest", [](const fs::path& f) { fs::remove(f / "manifest.json"); }), false,
       TALVENError::Kind::invalidFormat, "Invalid format: manifest.json not found"},
      {"no spatial.json", broken("nospatial", [](const fs::path& f) { fs::remove(f / "spatial.json"); }), false,
       TALVENError::Kind::invalidFormat, "Invalid format: spatial.json not found"},
      {"manifest is not JSON", broken("badjson", [](const fs::path& f) { writeText(f / "manifest.json", "{\"package\":"); }),
       false, TALVENError::Kind::jsonParseFailed, "JSON parse failed: manifest.json: not valid JSON…"},
      {"volume of the wrong type",
       broken("wrongtype",
              [](const fs::path& f) {
                json t = track("a", "spatial_object", "tracks/a.wav");
                // A string where a number belongs. The expected message has to name the path of
                // the field, down to the index of the track.
                t["initial_volume"] = "loud";
                writeText(f / "spatial.json", spatialJson(json::array({t})).dump());
              }),
       false, TALVENError::Kind::invalidFormat, "Invalid format: spatial.json: tracks[0].initial_volume…"},
      {"track file missing", broken("missingtrack", withTrackFile("tracks/b.wav")), true,
       TALVENError::Kind::audioLoadFailed, "Audio load failed: Track file not found: tracks/b.wav"},
      {"track file outside the package", broken("escape", withTrackFile("../../outside.wav")), true,
       TALVENError::Kind::audioLoadFailed, "Audio load failed: Track file not found: ../../outside.wav"},
      {"absolute track file", broken("absolute", withTrackFile(outside.string())), true,
       TALVENError::Kind::audioLoadFailed, "Audio load failed: Track file not found: " + outside.string()},
      {"track file a folder", broken("folderfile", withTrackFile("tracks")), true,
       TALVENError::Kind::audioLoadFailed, "Audio load failed: Track file not found: tracks"},
      // A file no decoder takes, and one whose data ends early: the file and the decoder's words.
      {"track file no audio", broken("noaudio", [](const fs::path& f) { writeText(f / "tracks" / "a.wav", "RIFF....WAVEjunk"); }),
       true, TALVENError::Kind::audioLoadFailed, "Audio load failed: Could not open …"},
      {"track file cut short",
       broken("cut",
              [](const fs::path& f) {
                ASSERT_EQ(testenv::run("sox -n -r 48000 -c 1 '" + (f / "tracks" / "a.flac").string() +
                                       "' synth 3 sine 440"),
                          0);
                // Half of the file keeps the FLAC header, so the decoder opens it and runs out of
                // data later. That separates this case from the one before, which fails at
                // opening: "Could not read" against "Could not open".
                fs::resize_file(f / "tracks" / "a.flac", fs::file_size(f / "tracks" / "a.flac") / 2);
                writeJsonFiles(f, manifestJson("Night Drive", 1, 1),
                               spatialJson(json::array({track("a", "spatial_object", "tracks/a.flac")})));
              }),
       true, TALVENError::Kind::audioLoadFailed, "Audio load failed: Could not read …"},
      {"track file a link out of the package",
       broken("link",
              [&](const fs::path& f) {
                // The link's name lies inside the package and its target outside. It is refused
                // while unpacking, so unlike the other outside paths this case already fails in
                // the open.
                fs::create_symlink(outside, f / "tracks" / "link.wav");
                withTrackFile("tracks/link.wav")(f);
              }),
       false, TALVENError::Kind::unzipFailed, "Unzip failed: unzip returned 3"},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TALVENError> errors;
    // Each round installs a handler bound to its own list, so errors of earlier cases cannot be
    // counted again.
    onError.fill([&](const TALVENError& e) { errors.push_back(e); });
    // Needed for the count of log lines below, which expects exactly one failure line for this
    // case.
    log.clear();
    const fs::path archive = c.make(*this);
    const bool opened = talvenOpen(archive.string());
    EXPECT_EQ(opened, c.opens);
    // Checked before anything else runs: a failed open has to remove its folder itself and may not
    // leave that to a later close.
    if (!opened) {
      EXPECT_TRUE(tempFolderEntries().empty());
    }
    // Prepare is skipped when the open failed, since a second failing call could add a second
    // error to the list.
    const bool prepared = opened && talvenPrepare();
    EXPECT_FALSE(prepared);
    // ASSERT, because the lines below read errors[0] and an empty list would be read out of
    // bounds.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].kind(), c.kind);
    if (c.message.ends_with("…")) {
      // The mark "…" takes 3 bytes in UTF-8, so cutting 3 bytes leaves exactly the beginning to
      // compare, here for example "Audio load failed: Could not open ".
      EXPECT_TRUE(errors[0].message().starts_with(c.message.substr(0, c.message.size() - 3))) << errors[0].message();
      if (c.kind == TALVENError::Kind::audioLoadFailed) {  // the file and then the decoder's own words
        // "/tracks/a." fits both a.wav and a.flac. A message that ended in ": " would name the
        // file but carry no reason.
        EXPECT_TRUE(errors[0].message().find("/tracks/a.") != std::string::npos &&
                    !errors[0].message().ends_with(": "))
            << errors[0].message();
      }
    } else
      EXPECT_EQ(errors[0].message(), c.message);
    // The prefix tells the two stages apart, so a case that fails in the wrong stage is also
    // noticed in the log.
    const std::string prefix = c.opens ? "Prepare failed: " : "Open failed: ";
    EXPECT_EQ(logLinesWith(prefix).size(), 1u);
    // A package that cannot be prepared goes at once, with its unpack folder.
    EXPECT_TRUE(tempFolderEntries().empty());
    engine().close();
    EXPECT_TRUE(tempFolderEntries().empty());
  }
}

// 30,000 tracks naming one file of 1 s, loaded under an address space of 4 GB
// (`ulimit -v 4000000`): a buffer each would take 5.8 GB; sharing the one read
// the load is prepared, and nothing is left once the package is closed.
TEST_F(PackageOpenTest, ThirtyThousandTracksOfOneFileLoadWithinFourGigabytes) {
  constexpr int kTracks = 30'000;
  const fs::path folder = packageFolder("many");
  // One second is 48,000 frames, or 192,000 bytes as 4-byte samples; 30,000 copies of it make the
  // 5.76 GB that must not be allocated.
  writeWav(folder / "tracks" / "one.wav", {{440, 0.1f}}, 48'000);
  json tracks = json::array();
  // The ids t0 to t29999 are all different, so the tracks stay separate keys and only the file
  // behind them is shared.
  for (int i = 0; i < kTracks; ++i) tracks.push_back(track("t" + std::to_string(i), "spatial_object", "tracks/one.wav"));
  writeJsonFiles(folder, manifestJson("Many", 1, kTracks), spatialJson(std::move(tracks)));
  // Zipped before the limited part begins, so building the test data does not count against the
  // limit.
  const fs::path archive = zipFolder(folder);
  // ulimit -v counts in units of 1024 bytes, hence the shift by 10: 4,000,000 << 10 is
  // 4,096,000,000 bytes.
  testenv::endsNormallyWithinAddressSpace([] { return rlim_t{4'000'000} << 10; }, [&] {
    std::vector<TALVENError> errors;
    onError.fill([&](const TALVENError& e) { errors.push_back(e); });
    ASSERT_TRUE(talvenOpen(archive.string()));
    EXPECT_TRUE(talvenPrepare()) << (errors.empty() ? std::string() : errors[0].message());
    EXPECT_EQ(playerActiveTracks.size(), size_t{kTracks});
    engine().close();
    EXPECT_TRUE(tempFolderEntries().empty());
  });
}

}  // namespace
}  // namespace enginetest::package_open_test
