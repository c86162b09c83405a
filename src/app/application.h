#pragma once

namespace tessaline::app {

// Starts Tessaline and runs until it quits; returns the process exit code.
int run(int argc, char** argv);

} // namespace tessaline::app
