// A real quenlow-dashboard on a temporary data folder holding the small sample catalog, for the route
// test suites (made in SetUpTestSuite, dropped in TearDownTestSuite).
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "lib/catalog_gen.h"
#include "support/test_support.h"
#include "util/json.h"

namespace quenlow::testing {

// The JSON body of a reply, after checking that it came, with `status` and as JSON.
inline Json json_of(const httplib::Result& res, const std::string& path, int status = 200) {
  EXPECT_TRUE(res) << path;
  if (!res) return nullptr;
  EXPECT_EQ(res->status, status) << path << " " << res->body;
  EXPECT_EQ(res->get_header_value("Content-Type"), "application/json") << path;
  return Json::parse(res->body);
}

class SampleDashboard {
 public:
  // `seed` writes the account (state.json and the like) into the data folder before the start.
  explicit SampleDashboard(const std::string& name, const std::function<void(const std::filesystem::path& data)>& seed = {})
      : tmp_(name) {
    tools::generate_catalog_local(data() / "catalog", tools::CatalogGenOptions{});
    if (seed) seed(data());
    server_ = std::make_unique<RunningDashboard>(tmp_.path());
  }

  std::filesystem::path root() const { return tmp_.path(); }
  std::filesystem::path data() const { return tmp_.path() / "data"; }
  int port() const { return server_->port(); }

  httplib::Client client() const {
    httplib::Client c("127.0.0.1", port());
    c.set_read_timeout(30, 0);
    return c;
  }
  httplib::Result get(const std::string& path) const { return client().Get(path.c_str()); }
  httplib::Result post(const std::string& path, const std::string& body) const {
    return client().Post(path.c_str(), body, "application/json");
  }

 private:
  TempDir tmp_;
  std::unique_ptr<RunningDashboard> server_;
};

}  // namespace quenlow::testing
