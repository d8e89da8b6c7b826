#pragma once
// The information bar under the queue list and the per-file option buttons:
// both show the selected jobs (MainWindow::QueueChange, info_bars.cpp).

#include <cstdint>
#include <string>

// Minutes and seconds of a whole number of seconds, the minutes padded with
// "0" to two digits: 65 -> "01:05", 600 -> "10:00", 6000 -> "100:00".
std::string MinutesText(int64_t seconds);
