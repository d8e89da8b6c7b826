#!/usr/bin/env python3
"""Writes a WAV file again in another layout, for the table of WAV forms:

  wav_forms.py IN OUT [--extensible | --plain] [--mask N] [--before ID,...] [--after ID,...]

IN is any RIFF WAVE file (SoX's or ffmpeg's). OUT holds the same format and
samples: with --extensible as WAVE_FORMAT_EXTENSIBLE (the sub-format is the
format tag, the channel mask N, else 0), with --plain as a plain format
chunk, else as IN has it; --before puts chunks of those identifiers (JUNK,
LIST, bext, fact, PEAK; odd sizes, so that their pad bytes count) between
the RIFF header and the format chunk, --after behind the samples.
"""
import struct
import sys

GUID_TAIL = b"\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71"


def chunks(data):
    at = 12
    while at + 8 <= len(data):
        ident, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        yield ident, data[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)


def chunk(ident, body):
    return ident + struct.pack("<I", len(body)) + body + (b"\x00" if len(body) & 1 else b"")


def filler(ident):
    if ident == b"LIST":
        # An associated-data list (a cue point's label): nothing a tag reader takes.
        return b"adtllabl" + struct.pack("<I", 9) + struct.pack("<I", 1) + b"Cue\x00\x00" + b"\x00"
    if ident == b"bext":
        return b"A tone for the table".ljust(257, b"\x00")  # odd: a pad byte follows
    if ident == b"fact":
        return struct.pack("<I", 0)
    return b"\x00" * 27  # JUNK, PEAK and others: 27 bytes, padded


def main(argv):
    source, target = argv[1], argv[2]
    layout, mask, before, after = None, 0, [], []
    rest = argv[3:]
    while rest:
        option = rest.pop(0)
        if option in ("--extensible", "--plain"):
            layout = option
        elif option == "--mask":
            mask = int(rest.pop(0), 0)
        elif option == "--before":
            before = [i.encode() for i in rest.pop(0).split(",")]
        elif option == "--after":
            after = [i.encode() for i in rest.pop(0).split(",")]
        else:
            sys.exit("unknown option " + option)
    data = open(source, "rb").read()
    found = dict(chunks(data))
    fmt, samples = found[b"fmt "], found[b"data"]
    tag, channels, rate, byte_rate, align, bits = struct.unpack("<HHIIHH", fmt[:16])
    if tag == 0xFFFE:
        valid, own_mask, sub = struct.unpack("<HI", fmt[18:24]) + (fmt[24:26],)
        tag = struct.unpack("<H", sub)[0]
        mask = mask or own_mask
    if layout == "--extensible" or (layout is None and struct.unpack("<H", fmt[:2])[0] == 0xFFFE):
        fmt = struct.pack("<HHIIHHHHI", 0xFFFE, channels, rate, byte_rate, align, bits, 22, bits, mask)
        fmt += struct.pack("<H", tag) + GUID_TAIL
    else:
        fmt = struct.pack("<HHIIHH", tag, channels, rate, byte_rate, align, bits)
        if tag != 1:
            fmt += struct.pack("<H", 0)
    body = b"WAVE" + b"".join(chunk(i, filler(i)) for i in before) + chunk(b"fmt ", fmt)
    body += chunk(b"data", samples) + b"".join(chunk(i, filler(i)) for i in after)
    open(target, "wb").write(b"RIFF" + struct.pack("<I", len(body)) + body)


if __name__ == "__main__":
    main(sys.argv)
