// Every model the backend's replies are read into.
#pragma once

#include "core/models/device_play_models.h"
#include "core/models/schedule_model.h"
#include "core/models/teacher_course_models.h"
