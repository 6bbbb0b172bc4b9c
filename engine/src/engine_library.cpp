// The engine library's translation unit list grows as its components land.
