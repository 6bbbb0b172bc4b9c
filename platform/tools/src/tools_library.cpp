// The tools stand-in's translation unit list grows as it lands.
