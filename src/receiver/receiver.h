// The sync receiver: takes the mod's batches, keeps the raw log and the merged account state.
#pragma once

#include <httplib.h>

#include <string>

#include "util/json.h"

namespace quenlow::receiver {

// The token from the data folder's token.txt.
std::string load_token();

// Sets the token every POST must carry in `vrk-sync-token`.
void set_token(std::string token);

// Installs the receiver's request handlers on a server.
void mount(httplib::Server& server);

// The standalone program: serve, or `--rebuild`.
int main(int argc, char** argv);

}  // namespace quenlow::receiver
