/*
 * Works in two passes over one snapshot of the running jobs. The first brings each job's done
 * bytes and the batch total up to date, the second computes the figures from them. The totals
 * belong to the caller and live on from tick to tick, so they are adjusted by each job's change
 * and not summed anew.
 */
#include "batch/progress_reading.h"

#include "queue/file_data.h"

namespace batch {

ProgressReading ReadProgress(EncoderPool& pool, BatchClock& clock, uint32_t now, BatchTotals& totals,
                             bool estimateForBatch, const std::function<int(const TNowEncoding&)>& position) {
    // Must come first: the tick stamped into the slots and the batch's elapsed time are both taken
    // from this reading.
    clock.read(now);
    const std::vector<SlotSnapshot> running = pool.snapshot();
    // Every job's bytes first, so that each job's figures see the whole batch.
    for (const SlotSnapshot& shot : running) {
        TFileData& job = *shot.slot->FileData;
        shot.slot->NowTick = clock.nowTick;
        // Takes out the job's old share before the new one is added: with a total of 100 and a job
        // going from 40 to 55, the total becomes 60, then 115.
        totals.doneBytes -= job.Wave.DoneBytes;
        // A size of zero or below counts as nothing written yet.
        const long double mp3Bytes = shot.outputBytes > 0 ? static_cast<long double>(shot.outputBytes) : 0;
        job.Wave.DoneBytes =
            DoneBytesFromMp3Size(mp3Bytes, job.Mp3.Bitrate, job.Wave.Channels, job.Wave.Bits, job.Wave.Rate);
        totals.doneBytes += job.Wave.DoneBytes;
    }

    ProgressReading reading;
    long double speed = 0;
    for (const SlotSnapshot& shot : running) {
        const TNowEncoding& slot = *shot.slot;
        const TFileData& job = *slot.FileData;
        ProgressInput input;
        input.jobElapsedMs = slot.NowTick - slot.StartTick;
        input.batchElapsedMs = clock.elapsedMs();
        input.waveSize = job.Wave.Size;
        input.waveDoneBytes = job.Wave.DoneBytes;
        input.waveSeconds = job.Wave.Seconds;
        input.batchBytes = totals.bytes;
        input.batchDoneBytes = totals.doneBytes;
        input.estimateForBatch = estimateForBatch;
        input.jobPosition = position(slot);
        reading.running.push_back({shot.slot, ComputeProgress(input)});
        speed += reading.running.back().figures.speed;
    }
    if (!reading.running.empty()) reading.lead = reading.running.front().figures;
    // Only the speed is combined: two encoders at 10 and 12 show 22, while the lead's other
    // figures stay those of the first job. With nothing running, the lead keeps its defaults and a
    // speed of 0.
    if (running.size() > 1) reading.lead.speedText = SpeedText(speed);
    reading.lead.speed = speed;
    return reading;
}

}  // namespace batch
