// The player SDK's translation unit list grows as its objects land.
