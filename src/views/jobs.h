// The account's timers: every `job` record (building upgrades, research, ships, away teams) with a
// readable description and the time it ends.
#pragma once

#include <cstdint>
#include <string>

#include "model/snapshot.h"
#include "util/json.h"

namespace quenlow::data {

// When a job ends, in whole Unix seconds: start_time + duration - reduction, each 0 when missing or
// not a number. Absurd values are held within a range that can't overflow.
int64_t job_ends_at(const Json& job);

// The job's description, named after what it works on: for a job on a research project (a `rid`
// that isn't empty or 0) "Research: " and the project's name, for a job on a building (a `bid`, 0
// included) "Upgrade: " and the building's name, each with " to level N" when the job has a level.
// A project or building the catalog doesn't name leaves "Research" or "Building upgrade"; a job on
// an away-team assignment (an `aid`) is "Away team"; any other job is its job type's name, "Timer"
// when the type is unknown.
std::string job_what(const Catalog& cat, const Json& job);

// Every job as `what`, `ends_at` and `remaining` (seconds from the snapshot's time to `ends_at`, at
// least 0), sorted by `ends_at`, earliest first (ties keep the state's order).
Json jobs(const Snapshot& snap);

}  // namespace quenlow::data
