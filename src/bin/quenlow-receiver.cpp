/*
 * Passes the command line to receiver::main and returns its exit code.
 */
#include "receiver/receiver.h"

int main(int argc, char** argv) { return quenlow::receiver::main(argc, argv); }
