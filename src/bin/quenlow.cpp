// Placeholder until the launcher lands: runs the receiver alone.
#include "receiver/receiver.h"

int main(int argc, char** argv) { return quenlow::receiver::main(argc, argv); }
