#pragma once
// manifest.json and spatial.json of a project folder, read and checked as the
// session restore needs them, before anything of the open project changes.
#include <nlohmann/json.hpp>

struct EditProjectDocuments {
  nlohmann::json manifest;  // an object
  nlohmann::json spatial;   // an object whose "tracks" is a list of objects
};
