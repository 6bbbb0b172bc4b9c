// Marks what the toolkit library exports to the plug-ins and the application.
#pragma once

#define TOOLKIT_EXPORT __attribute__((visibility("default")))
