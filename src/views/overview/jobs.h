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

// The job's description: the job type's name ("Job " and the type when unknown), then, for a job on a
// research project (a `rid` that isn't empty or 0), ": ", the project's name and " → L" with the target level when
// it has one; otherwise, for a job on a building (a `bid`, 0 included), the same with the building.
std::string job_what(const Catalog& cat, const Json& job);

// Every job as `what`, `ends_at` and `remaining` (seconds from the snapshot's time to `ends_at`, at
// least 0), sorted by `ends_at`, earliest first (ties keep the state's order).
Json jobs(const Snapshot& snap);

}  // namespace quenlow::data
