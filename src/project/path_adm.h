#pragma once
// A motion path delivered on its own as an ADM BWF file: one silent object
// follows the path's trajectory keys above a silent 10-channel bed. Main thread.
#include "core/neutral_scene.h"
#include "core/slots.h"

#include <optional>
#include <string>
#include <vector>

// The ADM BWF writer of the interchange formats (scene, destination file,
// profile flag), filled by the composition root. While it is empty every path
// export fails; the path editor asks writeADMBWFHook.isFilled() to offer it.
inline TALVENSlot<bool(const TALVENNeutralScene& scene, const std::string& destination, bool profile)>
    writeADMBWFHook;

// Writes the two silent files into workFolder and describes them as a scene of
// one bed and one object moving along the keys; none for no keys or when a
// silent file cannot be written.
std::optional<TALVENNeutralScene> buildPathADMScene(const std::vector<TALVENNeutralKey>& keys,
                                                    const std::string& name, const std::string& workFolder);

// Builds the scene in a working folder of the temporary base, writes it to the
// destination through writeADMBWFHook, logs the result and removes the working
// folder. True only when the file was written.
bool exportPathADM(const std::vector<TALVENNeutralKey>& keys, const std::string& name,
                   const std::string& destination);
