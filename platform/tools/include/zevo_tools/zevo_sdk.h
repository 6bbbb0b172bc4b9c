// Everything the tools library offers: the logger, its level and start-up.
#pragma once

#include "zevo_tools/log.h"
#include "zevo_tools/sdk_config.h"
