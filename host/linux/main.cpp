/*
 * Entry point: hands the command line to run_host and returns its exit code.
 */
#include "linux/host_app.hpp"

int main(int argc, char** argv) { return plova::linux_host::run_host(argc, argv); }
