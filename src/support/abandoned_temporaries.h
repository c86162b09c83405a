#pragma once

// The temporary files and folders our programs make beside their work and remove when the work
// ends, and that a crash or a kill leaves behind. Each one's name says which process made it, so
// that what a process that has ended left can be told from what a running one is still using, by
// one rule wherever such things are swept. Our programs are several (the application, the command
// driver) and share their folders, so a process is told by its id and its start time, which a
// process that gets the id later cannot have, never by the program it runs.
//
// A name is a prefix, the owner (the decimal process id, a dot and the decimal start time) and,
// for most kinds, one or more "-<digits>" parts that keep two names of one process apart:
// "tessaline-token-4711.918273-1734400000000000000-0". Names made where the start time cannot be
// read, and names made before it was added, carry the process id alone
// ("tessaline-token-4711-..."): their owner counts as ended only once no process has its id.

#include <chrono>
#include <cstdint>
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
    // Whether "-<digits>" parts follow the owner (at least one), or the name ends with it.
    bool numbered = true;
    // Left alone until unchanged for this long: a writer out of sight of the process check (in
    // another process namespace, or on another machine sharing the folder) keeps changing it.
    std::chrono::seconds min_age{0};
};

// The process that made a temporary.
struct TemporaryOwner {
    pid_t pid = 0;
    // When the process started, in clock ticks after boot (/proc/<pid>/stat); none in a name
    // that does not carry it.
    std::optional<std::uint64_t> start_time;

    bool operator==(const TemporaryOwner&) const = default;
};

// How a name says who made it: "4711.918273", or "4711" without a start time.
std::string temporary_owner_text(const TemporaryOwner& owner);

// This process as the owner of the temporaries it makes: its id, and its start time when it can
// be read.
TemporaryOwner this_process_owner();

// A new name of this process for a temporary of `prefix`, numbered with the time and a count,
// so that no two calls of one process give the same name.
std::string new_temporary_name(std::string_view prefix);

// Who made the temporary called `name`, when the name is formed as `names` says (the process id
// and the start time as decimal digits without a leading zero, the id above zero); nothing for
// any other name.
std::optional<TemporaryOwner> temporary_name_owner(std::string_view name,
                                                   const TemporaryNames& names);

// Whether the process that made a temporary has ended. With a start time: no process has the id,
// or the one that has it started at another time (the id was reused). Without one, or where /proc
// does not show the process (another user's, on a /proc that hides them) or does not answer in
// time (a process held in its exec): only when no process has the id, since one that has it may
// be the owner.
bool temporary_owner_has_ended(const TemporaryOwner& owner);

// Removes from `folder` the temporaries named as `names` says whose process has ended: regular
// files with one link (a file that also has another name is not a leftover), or real folders with
// everything in them (links inside are removed, not followed); this user's only, and only once
// unchanged for `min_age`. Links, other kinds, other users' entries and other names stay.
// Failures, a missing folder among them, are ignored.
void remove_abandoned_temporaries(const std::filesystem::path& folder, const TemporaryNames& names);

} // namespace tessaline
