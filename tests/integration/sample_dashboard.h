// A real quenlow-dashboard on a temporary data folder holding the small sample catalog, for the route
// test suites (made in SetUpTestSuite, dropped in TearDownTestSuite).
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/catalog_gen.h"
#include "lib/modsim.h"
#include "receiver/merge.h"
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

// The sample account as the game mod's login sends it (2,000 records), as state.json in `data`.
inline void write_sample_account(const std::filesystem::path& data) {
  tools::ModSim sim(tools::ModSimOptions::for_catalog(tools::CatalogGenOptions{}));
  Json state = receiver::empty_state();
  receiver::merge(state, receiver::as_records(sim.login_dump(2000)));
  write_text(data / "state.json", json::compact(state));
}

// A catalog detail file cut in half: `route` answers 500 naming the file while `others` still answer 200, and
// once the file is whole again the route answers (a failed load is not remembered). `folder` is the catalog
// folder ("ship", "officer", ...) and `id` names its file; `seed` writes the account first when given.
inline void expect_broken_detail_file_fails_only(const std::string& name, const std::string& folder, int64_t id,
                                                  const std::string& route, const std::vector<std::string>& others,
                                                  const std::function<void(const std::filesystem::path&)>& seed = {}) {
  TempDir tmp(name);
  const std::filesystem::path data = tmp.path() / "data";
  tools::generate_catalog_local(data / "catalog", tools::CatalogGenOptions{});
  if (seed) seed(data);
  const std::filesystem::path file = data / "catalog" / folder / (std::to_string(id) + ".json");
  const std::string good = read_text(file);
  write_text(file, good.substr(0, good.size() / 2));
  RunningDashboard dash(tmp.path());
  httplib::Client client("127.0.0.1", dash.port());
  client.set_read_timeout(30, 0);
  auto res = client.Get(route);
  ASSERT_TRUE(res) << route;
  EXPECT_EQ(res->status, 500) << route;
  EXPECT_NE(Json::parse(res->body)["error"].get<std::string>().find(file.filename().string()), std::string::npos)
      << res->body;
  for (const std::string& other : others) {
    auto ok = client.Get(other);
    ASSERT_TRUE(ok) << other;
    EXPECT_EQ(ok->status, 200) << other;
  }
  write_text(file, good);
  res = client.Get(route);
  ASSERT_TRUE(res) << route;
  EXPECT_EQ(res->status, 200) << "a failed load is not remembered";
}

// Without a catalog the route is closed like every catalog route.
inline void expect_closed_without_catalog(const std::string& name, const std::string& route) {
  TempDir tmp(name);
  std::filesystem::create_directories(tmp.path() / "data");
  RunningDashboard dash(tmp.path());
  httplib::Client client("127.0.0.1", dash.port());
  auto res = client.Get(route);
  ASSERT_TRUE(res) << route;
  EXPECT_EQ(res->status, 503) << route;
  EXPECT_EQ(Json::parse(res->body), (Json{{"error", "catalog_missing"}})) << route;
}

}  // namespace quenlow::testing
