// The twelve lines of live statistics that a tile shows when the debug
// setting asks for them.
#pragma once

#include "classroom/models/stats_model.h"

#include <QString>
#include <optional>

namespace kelvo::classroom_ui {

QString streamStatsText(const std::optional<classroom::StatsModel>& stats);

}  // namespace kelvo::classroom_ui
