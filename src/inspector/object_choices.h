#pragma once
// The choices of the track-property pickers: the category ("—" for none,
// then the six category ids as written) and the priority ("—", foundation,
// lead, accent with their texts). The main window's track panel offers the
// same priorities. Main thread (texts are looked up).
#include "inspector/inspector_rows.h"

#include <vector>

std::vector<InspectorChoice> categoryOptions();
std::vector<InspectorChoice> priorityOptions();
