#pragma once
// Jobs queued straight into a main window's batch, as the probe leaves them,
// for tests that build a main window: 64 seconds of 44100 Hz 16-bit stereo,
// 128 kbps.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "window/main_window.h"

// The record is made whole before the batch takes it (the batch counts its
// bytes then): adjust changes what the defaults below do not fit.
inline TFileData* AddJob(MainWindow& window, const std::string& name, JobState state = JobState::Queued,
                         const std::function<void(TFileData&)>& adjust = {}) {
    auto job = std::make_unique<TFileData>();
    job->Wave.Name = name;
    job->Wave.Path = "C:\\music\\" + name + ".wav";
    job->Wave.Channels = 2;
    job->Wave.Bits = 16;
    job->Wave.Rate = 44100;
    job->Wave.Seconds = 64;
    job->Wave.Size = 11289600;
    job->Mp3.Size = 1024000;
    job->Mp3.Bitrate = 128;
    job->State = state;
    if (adjust) adjust(*job);
    return &window.Batch.append(std::move(job));
}

// The jobs' names in queue order.
inline std::string RowNames(const MainWindow& window) {
    std::string names;
    for (int row = 0; row < window.Batch.count(); ++row)
        names += (names.empty() ? "" : " ") + window.Batch.job(row).Wave.Name;
    return names;
}

// True when the list shows every job at its place in the batch.
inline bool ListShowsBatchOrder(const MainWindow& window) {
    if (window.Queue->count() != window.Batch.count()) return false;
    for (int row = 0; row < window.Batch.count(); ++row)
        if (window.Queue->text(row, 0) != window.Batch.job(row).Wave.Name) return false;
    return true;
}

inline void SelectOnly(MainWindow& window, const std::vector<int>& indexes) {
    window.Batch.selectNone();
    for (int index : indexes) window.Batch.setSelected(index, true);
}

// The rows selected, in queue order.
inline std::vector<int> SelectedRows(const MainWindow& window) { return window.Batch.selectedRows(); }
