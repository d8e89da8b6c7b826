#!/usr/bin/python3
"""The samples of two WAV files compared, for the decoder's tests.

  wav_samples.py same OURS THEIRS   the same bits and sample bytes
  wav_samples.py step OURS THEIRS   as many samples, apart by at most one step of the 16-bit scale

Each prints one line, "ok ..." or "bad ...", saying what it found.
"""

import struct
import sys


def read(path):
    """The file's bits per sample and its data chunk's bytes."""
    data = open(path, "rb").read()
    at, bits = 12, 16
    while at + 8 <= len(data):
        ident, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        if ident == b"fmt ":
            bits = struct.unpack("<H", data[at + 22:at + 24])[0]
        if ident == b"data":
            return bits, data[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    sys.exit(f"bad {path}: no samples")


def on_16_bit_scale(bits, body):
    width = bits // 8
    if bits == 8:  # WAV's 8-bit samples are unsigned
        return [(b - 128) * 256.0 for b in body]
    return [int.from_bytes(body[i:i + width], "little", signed=True) / 2 ** (bits - 16)
            for i in range(0, len(body) - width + 1, width)]


def main():
    how, ours, theirs = sys.argv[1:4]
    (our_bits, our_body), (their_bits, their_body) = read(ours), read(theirs)
    if how == "same":
        same = our_bits == their_bits and our_body == their_body
        print(("ok" if same else "bad") + f" {our_bits} and {their_bits} bits, {len(our_body)} and {len(their_body)} bytes")
        return
    a, b = on_16_bit_scale(our_bits, our_body), on_16_bit_scale(their_bits, their_body)
    worst = max((abs(x - y) for x, y in zip(a, b)), default=0.0)
    print(("ok" if len(a) == len(b) and worst <= 1 else "bad") +
          f" {len(a)} and {len(b)} samples, apart by {worst:.3f}")


if __name__ == "__main__":
    main()
