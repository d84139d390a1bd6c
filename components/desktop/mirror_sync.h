// Brings the folders in step with a plan, touching only what changed and
// only files this mirror made: a manifest (one "root<TAB>path<TAB>hash
// size:time" line a file) remembers them. A planned file whose name the user already uses
// for a file of their own, or a file of ours the user has since changed,
// is left as it is and is no longer ours.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "mirror_plan.h"

namespace lumatap::desktop {

struct SyncResult {
  int written = 0, removed = 0, kept = 0;
  std::set<std::pair<Root, std::string>> ours;  // what the folders now hold of ours
};

// roots: the Unix folder of each root. The manifest is read from and
// written to manifest_path (only when it changed).
SyncResult sync_folders(const std::vector<PlannedFile>& plan, const std::map<Root, std::string>& roots,
                        const std::string& manifest_path);

// Writes through a temporary file and a rename; false on failure.
bool write_file_atomically(const std::string& path, const std::string& bytes);

}  // namespace lumatap::desktop
