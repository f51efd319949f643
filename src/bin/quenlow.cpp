#include "app/vrk_app.h"

int main(int argc, char** argv) { return quenlow::vrk_app::main(argc, argv); }
