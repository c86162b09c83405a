#pragma once

#include "app/application.h"

#include <expected>
#include <string>

namespace tessaline::app {

// Prepares everything the commands, the status item and the panel need, once, on the main
// thread, when the event loop is ready: the provider services with their persisted stores and
// the command dispatcher over them, then the status item and the panel window with its page. An
// error ends the application.
std::expected<void, std::string> setup_app(Application& app, bool updater_enabled);

} // namespace tessaline::app
