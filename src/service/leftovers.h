#pragma once

// What an install, update or uninstall left behind when it was stopped midway (the launcher was
// closed or killed, the machine went down), cleared at start-up before any command runs.

#include "core/records/state_store.h"

#include <filesystem>

namespace velmora {

// Clears the data folder of leftovers, ignoring every failure (a locked leftover is tried again at
// the next start and never stops this one):
//  - everything in the downloads folder that can be removed;
//  - in the apps folder and each product folder, the aside folders of interrupted replacements
//    and removals (core/placing/aside_folder.h): when the folder an aside was taken from is missing
//    and a record still names a root inside it, the most recent aside is put back, since it is the
//    whole copy the record describes; every other aside folder is removed;
//  - staging folders ("{version}.partial") in the product folders that no record names;
//  - version folders that no record names (placed by an install stopped before it recorded
//    them), but only when the state file was read whole: a missing state file may have lost
//    records, and the copies they named are not deleted on a guess.
// Runs only in the copy of the launcher that holds the data folder's lock (setup.h), so it never
// deletes what another copy is installing.
// The apps folder is left alone when the state file cannot be read as a State, since which
// folders its records name is then unknown.
void clear_leftovers(const std::filesystem::path& data_folder, StateLock& state_file_lock);

} // namespace velmora
