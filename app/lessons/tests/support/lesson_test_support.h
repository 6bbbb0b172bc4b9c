// Shared pieces of the lesson pages' tests: lessons, pictures and screenshots.
#pragma once

#include "core/models/schedule_model.h"

#include <QImage>
#include <string>

namespace kelvo::testing {

// A lesson "第二课" (id 702, 09:00--09:45) with `devices` recording devices
// "SN-A", "SN-B" ... named "教室A", "教室B" ...
ScheduleModel lessonWithDevices(int devices);
// True when the image holds a picture: many colours, not all black.
bool showsPicture(const QImage& image);
// Saves into the folder named by KELVO_TEST_SCREENSHOTS when it is set.
void saveScreenshot(const QImage& image, const std::string& name);
// Lets posted events, deferred deletes and replies run.
void settleEvents();

}  // namespace kelvo::testing
