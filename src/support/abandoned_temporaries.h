#pragma once

// The temporary files and folders this program makes beside its work and removes when the work
// ends, and that a crash or a kill leaves behind. Each one's name carries the id of the process
// that made it, so that what a process that has ended left can be told from what a running one
// is still using, by one rule wherever such things are swept.
//
// A name is a prefix, the decimal process id and, for most kinds, one or more "-<digits>" parts
// that keep two names of one process apart: "tessaline-token-4711-1734400000000000000-0".

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace tessaline {

enum class TemporaryKind { file, folder };

// How the temporaries of one kind are named and what they are.
struct TemporaryNames {
    std::string_view prefix;
    TemporaryKind kind = TemporaryKind::file;
    // Whether "-<digits>" parts follow the process id (at least one), or the name ends with it.
    bool numbered = true;
    // Left alone until unchanged for this long: a writer out of sight of the process check (in
    // another process namespace, or on another machine sharing the folder) keeps changing it.
    std::chrono::seconds min_age{0};
};

// A new name of this process for a temporary of `prefix`, numbered with the time and a count,
// so that no two calls of one process give the same name.
std::string new_temporary_name(std::string_view prefix);

// The id of the process that made the temporary called `name`, when the name is formed as
// `names` says (the id as decimal digits without a leading zero); nothing for any other name.
std::optional<pid_t> temporary_name_process(std::string_view name, const TemporaryNames& names);

// Whether the process that made a temporary has ended: it is not this one, and no process has its
// id, or the one that has it now runs another program than this one (the id was reused). A
// process whose program cannot be told (another user's) counts as running.
bool temporary_owner_has_ended(pid_t pid);

// Removes from `folder` the temporaries named as `names` says whose process has ended: regular
// files with one link (a file that also has another name is not a leftover), or real folders with
// everything in them (links inside are removed, not followed); this user's only, and only once
// unchanged for `min_age`. Links, other kinds, other users' entries and other names stay.
// Failures, a missing folder among them, are ignored.
void remove_abandoned_temporaries(const std::filesystem::path& folder, const TemporaryNames& names);

} // namespace tessaline
