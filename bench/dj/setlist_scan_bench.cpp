// A scan of the setlist store over 500 setlist files of 50 items each, beside
// `jq -c . *.json` reading and re-printing the same folder in the same run:
// same files, one after the other in each round. The medians of the rounds
// give the ratio scan / jq (target at most 2).
//   build/test/bench/dj/bench_setlist_scan [--setlists=500] [--items=50] [--rounds=5] [--folder=/var/tmp]
// The files are written by the store itself under a private home in a
// temporary folder, removed at the end.
#include "dj/setlist_codec.h"
#include "dj/setlists.h"
#include "support/bench_options.h"
#include "support/wall_time.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using benchsupport::median;
using benchsupport::option;
using benchsupport::run;
using benchsupport::secondsOf;

int main(int argc, char** argv) {
  const int setlistCount = std::max(1, std::atoi(option(argc, argv, "setlists", "500").c_str()));
  const int itemCount = std::max(0, std::atoi(option(argc, argv, "items", "50").c_str()));
  const int rounds = std::max(1, std::atoi(option(argc, argv, "rounds", "5").c_str()));
  const std::string parent = option(argc, argv, "folder", "/var/tmp");
  std::string pattern = parent + "/talven-bench-setlists-XXXXXX";
  if (!mkdtemp(pattern.data())) return 1;
  const std::string home = pattern;
  // The music library below a home of its own, named by no user-dirs file.
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);

  TALVENSetlists store;
  bool ok = true;
  for (int s = 0; s < setlistCount && ok; ++s) {
    TLVSetlist setlist{newSetlistID(), QStringLiteral("Set %1").arg(s), defaultSetlistRoots(), {}, {}, {}};
    setlist.roots.insert(QStringLiteral("usb"), QStringLiteral("/media/usb/Crates"));
    for (int i = 0; i < itemCount; ++i) {
      TLVSetItem item;
      item.ref = QStringLiteral("usb:Artist %1/Album/%2 Track name.flac").arg(s).arg(i);
      item.title = QStringLiteral("%1 Track name").arg(i);
      item.artist = QStringLiteral("Artist %1").arg(s);
      item.dur = 180.5 + i;
      item.bpm = 120 + i % 10;
      item.key = QStringLiteral("8A");
      item.cues = {1.25, 32.5, 64.75};
      item.energy = i % 10;
      setlist.items << item;
    }
    ok = store.save(setlist);
  }
  const std::string playlists = home + "/Music/talven/playlists";
  std::vector<double> jqSeconds, scanSeconds;
  for (int round = 0; round < rounds && ok; ++round) {
    jqSeconds.push_back(secondsOf([&] { ok &= run("cd '" + playlists + "' && jq -c . *.json > /dev/null"); }));
    scanSeconds.push_back(secondsOf([&] { store.scan(); }));
    ok &= store.setlists().size() == setlistCount + 1;  // and the library setlist
  }
  std::filesystem::remove_all(home);
  if (!ok) {
    std::fprintf(stderr, "a step failed\n");
    return 1;
  }
  const double jq = median(jqSeconds), scan = median(scanSeconds);
  std::printf("%d setlists of %d items, median of %d rounds:\n", setlistCount, itemCount, rounds);
  std::printf("  jq -c . *.json %.3f s, store scan %.3f s\n", jq, scan);
  std::printf("  scan / jq = %.2f (target <= 2)\n", scan / jq);
  return 0;
}
