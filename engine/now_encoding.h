#pragma once
// The record of one running job: one per slot of the encoder pool.
// Everything about a running job lives here, so that the engine's window
// fields stay about the batch as a whole.

#include <cstdint>
#include <string>

#include "engine/encoder_process.h"
#include "engine/serving_encoder.h"
#include "engine/source_decoder.h"
#include "queue/file_data.h"
#include "utils/owned_handle.h"

class TFileData;

struct TNowEncoding {
    TNowEncoding() = default;
    TNowEncoding(const TNowEncoding&) = delete;
    TNowEncoding& operator=(const TNowEncoding&) = delete;

    EncoderProcess Process;          // the encoder: polled, terminated, its main thread suspended
    // The slot's staying encoder, kept from job to job (engine/serving_encoder.h)
    // in Process: the job goes to it when the claim gave its start command
    // (the LAME that ships beside the program), else Process runs the job alone.
    ServingEncoder Server{Process};
    std::string ServeCommand;
    bool served() const { return !ServeCommand.empty(); }
    // The slot's decoder of compressed sources, kept from job to job while
    // it does them well (engine/source_decoder.h).
    SourceDecoder Decoder;
    // A compressed source's job, set by the claim: the decoder's command line
    // (empty: the encoder reads the source itself), the source it is handed,
    // and the WAV file it writes for an encoder that reads files (empty: the
    // decoder writes into a pipe to the encoder's standard input and both
    // work together; else the encoder starts, with EncoderCommand, once the
    // decoder is done).
    std::string DecoderCommand;
    std::string DecoderSource;
    // A track of a disc image: the pieces the decoder cuts (the first of
    // DecoderSource) into one stream; empty for a whole source.
    std::vector<TrackPiece> DecoderPieces;
    bool DecoderSixteenBits = false;  // a WAV or AIFF source is decoded to 16 bits (BladeEnc's)
    std::string DecodedFile;
    std::string EncoderCommand;
    // The check of the job's MP3 after its encoder (set by the claim when the
    // run checks; engine/source_decoder.h): the decoder's command line and
    // its request. Checking while the decoder works on it; the answer's
    // message (the measurement) once the job has ended.
    std::string CheckCommand;
    std::string CheckRequest;        // empty: the job is not checked
    std::string FollowRequest;       // the decoder's follow of the MP3 as it is written, handed at the launch
    bool CheckFailsJob = false;      // "Check each MP3" (else the check only measures)
    bool Checking = false;
    // The job's ticket with the pool's shared checker, which then follows and
    // checks its MP3 in place of the slot's decoder (engine/shared_checker.h); 0: none.
    uint64_t SharedTicket = 0;
    std::string CheckAnswer;
    // The decoder's answer for a damaged lossy source it decoded as far as it
    // plays (RunSettings::salvagesDamaged): where the source broke; else empty.
    std::string SourceCutAt;
    TFileData* FileData = nullptr;     // the job's record
    uint32_t StartTick = 0;          // tick at the launch, moved forward by every pause
    uint32_t NowTick = 0;            // tick of the latest progress tick, or of the job's end
    double ClockShareStart = 0;      // the shared clock's credit at the launch (see SharedClock)
    double ClockShareMs = 0;         // the job's share of the batch clock, once it has ended
    std::string OutName;             // the MP3 file the encoder writes
    OwnedHandle OutHandle;           // OutName opened for reading, shared, to read its growing size
};
