#pragma once

// The user database's tables and their first rows.

#include <span>

#include "core/result.h"
#include "db/sqlite.h"
#include "platform/paused_apps.h"

namespace vorlane {

// On the set-up connection `db`: puts the file in write-ahead log mode,
// creates the tables that are missing and, once per database, stores the
// default paused applications: `default_blacklisted_apps` (the platform's
// names), or the fixed Windows list when it is empty. Only the tables'
// creation can fail: "Failed to migrate userdata.db: {}".
Status set_up_user_database(sqlite::Connection& db, std::span<const PausedAppName> default_blacklisted_apps);

}  // namespace vorlane
