// plan_view.h - a top view of a course's centre line and road edges as a
// picture, for checking a layout while editing the course tables.
#pragma once
#include "bmp.h"
#include "centerline.h"

namespace course {

gen::Image PlanView(const CenterLine& line, int size);

}  // namespace course
