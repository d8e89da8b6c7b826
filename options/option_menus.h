#pragma once
// The option menus edit the defaults (Settings page) or the selected jobs
// (Files page); the handlers are MainWindow::Mp3MenuClick and Mp3MenuPopup
// (option_menus.cpp). The arithmetic they need is here, free of any window.

#include <cstdint>
#include <vector>

#include "queue/file_data.h"

// quillet's limits: below 32000 Hz at most 160 kbps; above 22050 Hz at least 32 kbps.
int LimitBitrateBySampleRate(int bitrate, int32_t sampleRate);

// The estimated MP3 size in bytes at a bitrate: the source's size over its byte
// rate (the playing time in units of 8 seconds) times the bit rate, rounded
// halves to even. 0 for a source without a byte rate.
int32_t EstimatedMp3Size(const WaveGroup& wave, int bitrate);

// True when every job has the flag set (and there is at least one job).
bool FlagInEveryJob(const std::vector<const Mp3Group*>& jobs, bool Mp3Group::*flag);
