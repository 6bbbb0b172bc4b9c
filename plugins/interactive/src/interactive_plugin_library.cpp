// The interactive plug-in's translation unit list grows as it lands.
