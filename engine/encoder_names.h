#pragma once
// Names for an encoder that reads its command line in the system's ANSI code
// page (BladeEnc). A path that code page cannot write is given as its short
// (8.3) form; where the volume has none, the job cannot be handed over.

#include <string>

struct AnsiEncoderNames {
    bool shortNames = false;  // some path has no form in the code page: use the short ones below
    std::string source;       // the source's short form
    std::string output;       // the (already created) output file's short form
    std::string unwritable;   // the path that has no form the encoder can read; empty when all have one
};

// source, output: the job's files (the output exists already); outputFolder: the
// folder the command line names for it, or empty.
AnsiEncoderNames NamesForAnsiEncoder(const std::string& source, const std::string& output,
                                     const std::string& outputFolder, unsigned codePage);

// The refusal shown for a job whose file the encoder could not be given.
std::string UnwritableNameMessage(const std::string& encoderName, const std::string& path);
