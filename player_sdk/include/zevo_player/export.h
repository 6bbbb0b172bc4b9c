// Marks what the player SDK exports; everything else stays hidden.
#pragma once

#define ZEVO_PLAYER_EXPORT __attribute__((visibility("default")))
