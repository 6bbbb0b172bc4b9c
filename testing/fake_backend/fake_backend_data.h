// The small data set the fake education backend serves, per endpoint path.
#pragma once

#include <QString>
#include <nlohmann/json.hpp>

namespace kelvo::testing {

using Json = nlohmann::ordered_json;

// The reply data of `path`, or null when the path is not an endpoint.
Json fakeBackendData(const QString& path);

// The data of `path` with its list (for the course list, the data itself) made
// `count` entries long: copies of the first entry whose ids, names and course
// ids carry their number, counting from 1.
Json fakeBackendLongData(const QString& path, int count);

// The account of the data set as the user centre hands it out.
Json fakeBackendAccount();

}  // namespace kelvo::testing
