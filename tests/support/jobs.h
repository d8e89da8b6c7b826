#pragma once
// Queue rows with their records, as the probe leaves them, for tests that
// build a main window: 64 seconds of 44100 Hz 16-bit stereo, 128 kbps.

#include <string>
#include <vector>

#include "window/main_window.h"
#include "queue/job_record.h"

inline TFileData* AddJob(MainWindow& window, const std::string& name, const std::string& status = "Queued") {
    ui::ListItem* row = window.Queue->add();
    auto* job = new TFileData;
    job->Item = row;
    row->Data = job;
    job->Order = row->Index;
    job->Wave.Name = name;
    job->Wave.Path = "C:\\music\\" + name + ".wav";
    job->Wave.Channels = 2;
    job->Wave.Bits = 16;
    job->Wave.Rate = 44100;
    job->Wave.Seconds = 64;
    job->Wave.Size = 11289600;
    job->Mp3.Size = 1024000;
    job->Mp3.Bitrate = 128;
    window.Queue->setCaption(row, name);
    SetStatus(*window.Queue, row, status);
    return job;
}

// The rows' captions in list order.
inline std::string RowNames(const MainWindow& window) {
    std::string names;
    for (const auto& row : window.Queue->items()) names += (names.empty() ? "" : " ") + row->Caption;
    return names;
}

// True when every record's Order equals its row's index.
inline bool OrdersMatchIndexes(const MainWindow& window) {
    for (const auto& row : window.Queue->items())
        if (Job(row.get())->Order != row->Index) return false;
    return true;
}

inline void SelectOnly(MainWindow& window, const std::vector<int>& indexes) {
    window.Queue->selectNone();
    for (int index : indexes) window.Queue->setSelected(window.Queue->item(index), true);
}
