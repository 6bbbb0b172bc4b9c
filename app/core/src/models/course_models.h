// Every model the backend's replies are read into.
#pragma once

#include "models/device_play_models.h"
#include "models/schedule_model.h"
#include "models/teacher_course_models.h"
