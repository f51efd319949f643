/*
 * Passes the command line to launcher::main and returns its exit code.
 */
#include "app/launcher.h"

int main(int argc, char** argv) { return quenlow::launcher::main(argc, argv); }
