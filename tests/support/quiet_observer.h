#pragma once
// The observer of a batch without a window, for tests of its queue: nothing
// is asked (every question answered yes), nothing is told.

#include <string>
#include <vector>

#include "batch/batch.h"

class QuietObserver : public batch::BatchObserver {
public:
    bool confirm(batch::ClaimQuestion, const TFileData&, const std::string&) override { return true; }
    void passedOver(const TFileData&) override {}
    void gaveUp(const TFileData&, batch::ClaimProblem, const std::string&) override {}
    void launchFailed(const TFileData&, unsigned long) override {}
    void jobEnded(const TFileData&, EncoderOutcome, int32_t, uint32_t, const batch::EndEffects&) override {}
    void hung(const std::vector<std::string>&) override {}
};
