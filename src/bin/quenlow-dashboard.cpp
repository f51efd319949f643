/*
 * Passes the command line to server::main and returns its exit code.
 */
#include "server/server.h"

int main(int argc, char** argv) { return quenlow::server::main(argc, argv); }
