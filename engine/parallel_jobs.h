#pragma once
// "Parallel jobs": the encoders a batch runs at once, 1 to kMaxParallelJobs,
// or kAutoParallelJobs for one per logical processor (at most the maximum).
// The one place of this range: the stored value, the menu and the pool all
// take it from here. No Windows header, so the native fuzz targets reach it.

constexpr int kMaxParallelJobs = 16;
constexpr int kAutoParallelJobs = 0;
