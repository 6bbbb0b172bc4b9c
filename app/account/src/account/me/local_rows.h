// The rows of a page read from one of the JSON assets (a list of LocalModel).
#pragma once

#include "core/models/local_model.h"

#include <QString>
#include <vector>

namespace kelvo::account {

// The rows of the resource `asset` (":/assets/json/…"); none, with a log
// line, when it is missing or not a list of rows.
std::vector<LocalModel> readLocalRows(const QString& asset);

}  // namespace kelvo::account
