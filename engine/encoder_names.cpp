/*
 * Decides whether a job's paths can be written in a given code page, finds short names where one
 * cannot, and words the refusal when that fails too.
 */
#include "engine/encoder_names.h"

#include "utils/utf8.h"
#include "utils/wide_calls.h"
#include "engine/job_paths.h"

AnsiEncoderNames NamesForAnsiEncoder(const std::string& source, const std::string& output,
                                     const std::string& outputFolder, unsigned codePage) {
    AnsiEncoderNames names;
    // One unwritable path, even the folder alone, switches both files to short names.
    const bool writable = ToCodePage(source, codePage) && ToCodePage(output, codePage) &&
                          ToCodePage(outputFolder, codePage);
    if (writable) return names;
    names.shortNames = true;
    names.source = ShortPathName(source);
    names.output = ShortPathName(output);
    // The short form is tested again, as it may be missing or still unwritable. The source is
    // tested first, so it is the one reported when both fail.
    if (names.source.empty() || !ToCodePage(names.source, codePage))
        names.unwritable = source;
    else if (names.output.empty() || !ToCodePage(names.output, codePage))
        names.unwritable = output;
    return names;
}

std::string UnwritableNameMessage(const std::string& encoderName, const std::string& path) {
    return encoderName + " cannot be given the file " + FileNameOf(path) +
           ": its name has characters outside the system's code page, and the drive has no short name for it.\r"
           "Rename the file or choose another target folder. The file stays queued.";
}
