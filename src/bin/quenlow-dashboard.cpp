#include "server/server.h"
#include "views/guide.h"

int main(int argc, char** argv) {
  // The features the views ask at run time, as in the full app.
  quenlow::guide::install();
  return quenlow::server::main(argc, argv);
}
