#pragma once
// Owners of libzip handles for std::unique_ptr: an archive opened for reading is
// discarded (never written back), an entry is closed.
#include <zip.h>

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};

struct EntryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
