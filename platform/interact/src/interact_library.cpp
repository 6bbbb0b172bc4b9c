// The real-time interaction stand-in's translation unit list grows as it lands.
