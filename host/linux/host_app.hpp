#pragma once

namespace plova::linux_host {

// Runs the desktop program; the return value is the process exit code.
int run_host(int argc, char** argv);

}  // namespace plova::linux_host
