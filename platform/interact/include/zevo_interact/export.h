// Marks what the real-time interaction library exports; everything else stays hidden.
#pragma once

#define ZEVO_INTERACT_EXPORT __attribute__((visibility("default")))
