#include "formats/adm/adm_bwf_writer.h"
#include "project/path_adm.h"
#include "studio/wiring.h"

void wireFormats() {
  // The path export writes through the same ADM BWF writer as every project export.
  writeADMBWFHook.fill([](const TALVENNeutralScene& scene, const std::string& destination, bool profile) {
    return writeADMBWF(scene, destination, profile);
  });
}
