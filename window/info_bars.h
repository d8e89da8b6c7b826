#pragma once
// The information bar under the queue list and the per-file option buttons:
// both show the selected jobs (MainWindow::QueueChange, info_bars.cpp).

#include <cstdint>
#include <string>

// Minutes and seconds of a whole number of seconds, the minutes padded with
// "0" to two digits: 65 -> "01:05", 600 -> "10:00", 6000 -> "100:00".
std::string MinutesText(int64_t seconds);

struct WaveGroup;
// The samples' panel: the bits ("16-bit"), or for a lossy source read
// through FFmpeg's libraries its format and bitrate ("AAC 256k", "WMA").
std::string SourceSamplesText(const WaveGroup& wave);
