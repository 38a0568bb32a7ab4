#pragma once

// The pictures of the queue grids' image cells (flags, alerts, booleans, due
// dates, who/what/when), drawn once: the program's bitmap resources 1 to 19
// in the order the layouts' image indexes expect, plus the rest of the list.

#include <QImage>

#include <vector>

namespace kv::queueswidgets {

const std::vector<QImage> &queueGridImages();

} // namespace kv::queueswidgets
