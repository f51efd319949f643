// The catalog downloader alone: quenlow-fetch-catalog [--details [names...]] [--force]
#include "catalog/fetch_catalog.h"

int main(int argc, char** argv) {
  return quenlow::fetch_catalog::main(std::vector<std::string>(argv + 1, argv + argc));
}
