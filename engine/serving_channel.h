#pragma once
// The channel to a child that serves job after job (the decoder's and the
// encoder's serve modes): one duplex pipe that is the child's standard input
// (its requests) and standard output (its answers), the program's end
// overlapped, so that answers are waited for in the watched-handle loop.

#include <windows.h>

#include <string>

#include "engine/encoder_process.h"
#include "utils/owned_handle.h"

// Starts the process with commandLine, its standard input and output the far
// end of a new duplex pipe whose own end (overlapped) goes into channel; 0,
// or the system's error code.
DWORD StartServing(EncoderProcess& process, const std::string& commandLine, OwnedHandle& channel);
// Writes one whole request line (with its end of line) into a serving child's channel.
bool SendServingLine(HANDLE channel, const std::string& line);
// Starts reading the child's answers into the bytes (done signalled when some have come); false when the channel broke.
bool QueueServingRead(HANDLE channel, HANDLE done, OVERLAPPED& read, char* into, DWORD size);
// After a read of the child's answers failed with readError: true once the
// child has ended (its answers then cancelled), false while it still runs.
// A broken pipe means it is ending: it closed its handles first, and its
// process is signalled a moment later, its exit code telling how it ended.
bool ServingChildEnded(const EncoderProcess& process, HANDLE channel, DWORD readError);
