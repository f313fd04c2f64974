// The product's name in the texts the studio writes, each as the part of the
// system it belongs to spells it: "TALVEN Studio" in the tools' reports, the
// loudness check's and the delivery note's "tool" and the scene generators;
// "talven Studio" in the batch report, the cover's software tag and the main
// window's title. One row per text, read from what the program builds.
#include "export/batch/batch_report.h"
#include "import/aiw_project.h"
#include "lift/delivery_note.h"
#include "lift/upmix_report.h"
#include "player/scene_project.h"
#include "program_fixture.h"
#include "tlvd/cover_image.h"
#include "tools/checks/club_check.h"
#include "tools/checks/loudness_check_rules.h"
#include "tools/checks/qc_report.h"
#include "tools/delivery/delivery_pack_report.h"
#include "tools/delivery/slicer_log.h"
#include "tools/delivery/stem_doc_report.h"
#include "tools/filetools/dupe_trash.h"
#include "tools/filetools/null_test_report.h"
#include "tools/filetools/rename_apply.h"
#include "tools/fold/fold_report.h"
#include "tools/reference/ref_report.h"
#include "tools/reference/refplus_report.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>

namespace product_name_texts_test {

using nlohmann::json;

// Each row pairs an expected text with a call that builds the real one, and the loop at the end
// runs the calls one by one. Nearly all builders get empty inputs, since only the name they write
// is compared, not their figures.
TEST(ProductNameTexts, EachTextSpellsTheNameAsItsOwnPartDoes) {
  // The window title row reads from this running program through a reference, so it has to live
  // until the loop is done.
  RunningStudio studio;
  const std::string aiw = testenv::scratchFolder("product-name-aiw");
  struct Row {
    const char* what;
    std::string text;  // as the system's description gives it
    // Holds the call instead of its result, so a text is built only when the loop reaches its row.
    // An exception thrown in one row ends the test, and the rows after it are not checked.
    std::function<std::string()> built;
  };
  // A missing "tool" key or a value that is no string throws here, so it can't pass as an empty
  // text. The batch report row relies on this: with no report it parses "{}", and the lookup then
  // throws.
  const auto tool = [](const json& report) { return report.at("tool").get<std::string>(); };
  const Row rows[] = {
      {"upmix report", "TALVEN Studio · Upmix", [&] { return tool(upmixReport({}, {}, "Song.wav")); }},
      {"stem doctor report", "TALVEN Studio · Stem Doc", [&] { return tool(stemDocReport({}, {}, 24, 48000)); }},
      {"delivery pack report", "TALVEN Studio · Delivery Pack",
       [&] { return tool(deliveryPackReport({}, {}, "Song")); }},
      {"slicer log", "TALVEN Studio · Slicer", [&] { return tool(slicerLogJSON({}, {})); }},
      {"master QC report", "TALVEN Studio · Master QC", [&] { return tool(masterQCReport({}, {}, {})); }},
      {"club check report", "TALVEN Studio · Club Check", [&] { return tool(clubCheckReport({}, "Song.wav")); }},
      {"reference report", "TALVEN Studio · Reference",
       [&] { return tool(referenceReport({}, std::nullopt, "none", 0)); }},
      {"ReferencePlus report", "TALVEN Studio · ReferencePlus", [&] { return tool(referencePlusReport({})); }},
      {"fold report", "TALVEN Studio · Fold Optimizer", [&] { return tool(foldReport({}, {}, "Song.wav")); }},
      {"null test report", "TALVEN Studio · Null Test", [&] { return tool(nullTestReport({}, "A.wav", "B.wav")); }},
      {"renamer report", "TALVEN Studio · Renamer", [&] { return tool(renamerReport({}, {})); }},
      {"duplicate finder report", "TALVEN Studio · Duplicate Finder", [&] { return tool(duplicatesReport({}, {})); }},
      {"loudness check report", "TALVEN Studio",
       [&] { return tool(loudnessCheckReport({}, TALVENLoudnessTarget::all().front())); }},
      {"delivery note", "TALVEN Studio",
       [&] { return deliveryNote({}, {}, "2026-01-01T00:00:00Z").at("talven").at("tool").get<std::string>(); }},
      {"scene import generator", "TALVEN Studio (AIW)",
       [&] {
         // The write has to come first, because the next line reads the generator back from
         // manifest.json on disk. With no such file, the parser gets an unreadable stream and
         // throws.
         writeAIWProject({}, aiw, "Show");
         return json::parse(std::ifstream(aiw + "/manifest.json")).at("generator").get<std::string>();
       }},
      {"scene project generator", "TALVEN Studio (SceneProject)", [] { return std::string(SceneProject::kGenerator); }},
      {"batch report", "talven Studio", [&] { return tool(json::parse(buildBatchReport({}).value_or("{}"))); }},
      {"cover software tag", "talven Studio",
       [] { return coverImageProperties("Show", "Me").at("Exif.Image.Software"); }},
      {"main window title", "talven Studio · Spatial Workstation",
       [&] { return studio.mainWindow().window()->windowTitle().toStdString(); }},
  };
  for (const Row& row : rows) {
    // All rows share one comparison, so this label is what tells which text failed.
    SCOPED_TRACE(row.what);
    // The whole string must match, case and suffix included: "talven Studio" fails where "TALVEN
    // Studio" is expected, and so does "TALVEN Studio · Slicer". A mismatch is recorded and the
    // loop goes on, so one run can show several wrong texts.
    EXPECT_EQ(row.built(), row.text);
  }
}

}  // namespace product_name_texts_test
