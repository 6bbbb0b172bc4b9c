// Marks what the tools library exports; everything else stays hidden.
#pragma once

#define ZEVO_TOOLS_EXPORT __attribute__((visibility("default")))
