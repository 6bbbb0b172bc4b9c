// Every model the backend's replies are read into.
#pragma once

#include "device_play_models.h"
#include "schedule_model.h"
#include "teacher_course_models.h"
