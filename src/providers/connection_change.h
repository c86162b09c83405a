#pragma once

// A saved connection has two halves: the credential in the secret store, which the core owns,
// and the connection's settings, which the page keeps. Before a command writes or deletes a
// credential, the page must have stored its half: the command sends {id, snapshot} on its
// callback channel "ready", the page answers through finish_connection_change, and only an
// answer "saved" within the wait lets the change go ahead. Anything else leaves the secret store
// as it was and fails with kConnectionSettingsUnavailable.

#include "platform/page_connection.h"
#include "providers/pending_changes.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tessaline {

// How long the page has to store its half. Callers hold the connection's key lock meanwhile,
// so this also bounds how long a refresh of the same connection can be held up.
inline constexpr std::chrono::milliseconds kConnectionChangeWait{30'000};

// {"id":ID,"snapshot":SNAPSHOT}: the snapshot is null for every change made through
// confirm_connection_change; the additional providers' connect sends the new reading.
nlohmann::json connection_change_message(std::uint32_t id,
                                         nlohmann::json snapshot = nlohmann::json());

// Writes `message` as compact JSON and sends it as one message; false when the page cannot be
// reached.
bool send_connection_change_message(platform::CallbackChannel& channel,
                                    const nlohmann::json& message);

// Has the page confirm the change: registers a change id with `registry`, sends the message on
// `ready` and waits up to `wait` after the send for the page's answer. A command called without
// a channel goes ahead at once, without sending or waiting. The only error is
// kConnectionSettingsUnavailable. Blocks the calling worker for the wait.
std::expected<void, std::string>
confirm_connection_change(std::optional<platform::CallbackChannel>& ready,
                          PendingConnectionChanges& registry,
                          std::chrono::milliseconds wait = kConnectionChangeWait);

// The same confirmation with `snapshot` (a reading's value form) as the message's snapshot.
std::expected<void, std::string>
confirm_connection_change(std::optional<platform::CallbackChannel>& ready,
                          PendingConnectionChanges& registry, std::chrono::milliseconds wait,
                          nlohmann::json snapshot);

} // namespace tessaline
