#!/usr/bin/python3
"""An AAC-LC M4A file made HE-AAC by its header: its AudioSpecificConfig
rewritten to signal SBR explicitly (object type 5 over the LC core, the
output at twice the core's rate), as HE-AAC files are signalled. FFmpeg's
decoder then runs its SBR stage; the stream carries no SBR data of its own,
which the decoder takes as SBR that adds nothing above the core's band.

  mp4_sbr.py IN OUT     (IN's moov after its mdat, so that no chunk offset moves)
"""

import struct
import sys

RATES = [96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350]
CONTAINERS = {b"moov", b"trak", b"mdia", b"minf", b"stbl"}


def boxes(data, start, end):
    at = start
    while at + 8 <= end:
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        if size < 8:
            break
        yield at, size, kind
        at += size


def path_to(data, start, end, want, parents=()):
    """The offsets of the boxes from the top to the first box of type want."""
    for at, size, kind in boxes(data, start, end):
        if kind == want:
            return parents + (at,)
        body = at + 8
        if kind == b"stsd":
            body += 8  # version, flags, entry count
        elif kind == b"mp4a":
            body += 28  # the audio sample entry's fields
        if kind in CONTAINERS or kind in (b"stsd", b"mp4a"):
            found = path_to(data, body, at + size, want, parents + (at,))
            if found:
                return found
    return None


def main():
    data = bytearray(open(sys.argv[1], "rb").read())
    chain = path_to(data, 0, len(data), b"esds")
    esds = chain[-1]
    es = esds + 12  # the ES_Descriptor, after the box's header, version and flags
    at = es + 5 + 8 + 13  # its DecoderConfigDescriptor's DecoderSpecificInfo
    assert data[at] == 5 and data[at + 1:at + 4] == b"\x80\x80\x80", "not a config FFmpeg wrote"
    length = data[at + 4]  # FFmpeg writes descriptor lengths in four bytes
    core = int.from_bytes(data[at + 5:at + 7], "big")
    kind, rate_index, channels = core >> 11, (core >> 7) & 15, (core >> 3) & 15
    assert kind == 2, "not AAC-LC"
    extension = RATES.index(2 * RATES[rate_index])
    bits = (5 << 20) | (rate_index << 16) | (channels << 12) | (extension << 8) | (2 << 3)
    config = (bits << 7).to_bytes(4, "big")  # 25 bits, padded to 4 bytes
    grown = len(config) - length
    data[at + 5:at + 5 + length] = config
    data[at + 4] = len(config)
    # The lengths of the descriptors around it (ES_Descriptor, DecoderConfigDescriptor), then the boxes.
    data[es + 4] += grown
    data[es + 5 + 3 + 4] += grown
    for box in chain:
        size = struct.unpack(">I", data[box:box + 4])[0]
        data[box:box + 4] = struct.pack(">I", size + grown)
    open(sys.argv[2], "wb").write(data)


if __name__ == "__main__":
    main()
