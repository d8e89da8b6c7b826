#!/usr/bin/env python3
"""Writes the fuzz targets' seed inputs, the shapes the unit tests use, into
SEEDS/<target>/ (scripts/fuzz.sh runs it): usage seeds.py SEEDS"""

import os
import struct
import sys


def extended(value):
    """A positive whole number as an 80-bit big-endian extended float."""
    top = value.bit_length() - 1
    return struct.pack(">HIxxxx", 16383 + top, (value << (31 - top)) & 0xFFFFFFFF)


def wav(channels, rate, bits, format_tag=1):
    return (b"RIFF" + struct.pack("<I", 36) + b"WAVEfmt " + struct.pack("<IHHIIHH", 16, format_tag, channels, rate,
            rate * channels * bits // 8, channels * bits // 8, bits) + b"data" + struct.pack("<I", 0))


def aiff(channels, rate, bits, filler=b"", form_type=b"AIFF"):
    comm = b"COMM" + struct.pack(">IHIH", 18, channels, 1000, bits) + extended(rate)
    return b"FORM" + struct.pack(">I", 4 + len(filler) + len(comm)) + form_type + filler + comm


def text(value):
    return struct.pack("<i", len(value)) + value


def job_list(signature, quillet, tagged):
    path = text(b"C:\\music\\song.wav")
    if quillet:
        options = struct.pack("<iiBiBBBBBBBBi", 0, 4, 1, 64, 0, 1, 0, 1, 0, 0, 1, 0, 3)
    else:
        options = struct.pack("<iiBBBBBi", 2, 128, 0, 0, 0, 1, 0, 1)
    tag = b"\x00"
    if tagged:
        tag = (b"\x01" + text(b"Title") + text(b"Artist") + text(b"") + text(b"1999") + text(b"with\x00nul") +
               struct.pack("<i", 17))
    return signature + path + options + tag + path + options + b"\x00" + struct.pack("<i", -1)


def banner(marker_at, version, second_line, size=8192):
    data = bytearray(b"x" * size)
    data[marker_at:marker_at + 7] = b"======="
    if second_line:
        data[marker_at + 69:marker_at + 70] = b"="
        data[marker_at + 93:marker_at + 97] = version
    else:
        data[marker_at + 69:marker_at + 73] = version
    return bytes(data)


SEEDS = {
    "probe_header": [wav(2, 44100, 16), wav(1, 22050, 8), wav(2, 44100, 16, 85), aiff(2, 44100, 16),
                     aiff(1, 32000, 8, b"SSND" + struct.pack(">I", 20) + bytes(20)),
                     aiff(2, 44100, 16, b"COMT" + struct.pack(">I", 5) + b"hello\x00"),
                     aiff(2, 44100, 16, form_type=b"AIFC")],
    "extended_rate": [extended(44100), extended(22050), extended(8000), extended(0xFFFFFFFF),
                      b"\xc0\x0e" + extended(44100)[2:], bytes(10), b"\x7f\xff" + bytes(8)],
    "job_list": [job_list(b"QLFILES", True, True), job_list(b"QLFILES", True, False),
                 job_list(b"FRFILES", False, True), job_list(b"FRFILES", False, False),
                 b"QLFILES" + struct.pack("<i", -1)],
    "encoder_version": [banner(1000, b"0.76", False), banner(1000, b"0.80", True), banner(5000, b"abcd", False),
                        b"x" * 20 + b"=======" + b"y" * 10],
    "dde_macro": [b'["C:\\music\\song.wav"]', b'["C:\\music\\song.wav"]\r\n', b'["C:\\music\\a\nb.wav"]',
                  b'["C:\\x"]\x00tail', b'[""]', b"[]", b'[open("C:\\a.wav")]'],
    "command_line": [b'"C:\\Program Files\\quillet.exe" "C:\\music\\a b.wav" -continue',
                     b'quillet.exe a\\\\\\"b "c\\\\" "d""e" f\tg', b"quillet.exe"],
    "stored_values": [b"1\n0\n1\n0\n1\n0\n1\n0\n1\n0\n1\n0\n1\nC:\\out\n128\n2\n1\n3\n100\n200\nC:\\lame.exe",
                      b"\x00 0x7FFFFFFF\n-2147483648\n\x01\n\x02\n0X10\n+5\n  -0x1", b"2\n4294967295\n15\n14"],
    "console_arguments": [b"\x01-j\x00auto\x00-b\x00192\x00-m\x00J stereo\x00-p\x00-V 2\x00C:\\music",
                          b"\x00--help", b"\x00-m\x00left\x00--\x00-a.wav", b"\x01-d"],
    "source_probe": [b"fLaC\x80\x00\x00\x22\x10\x00\x10\x00" + bytes(6) + b"\x0a\xc4\x42\xf0\x00\x00\xac\x44" + bytes(16),
                     b"OggS\x00\x02" + bytes(20) + b"\x01\x13OpusHead\x01\x02\x38\x01\x44\xac\x00\x00\x00\x00\x00",
                     b"ID3\x03\x00\x00\x00\x00\x00\x02\x00\x00\xff\xfb\x90\x40" + bytes(413) + b"\xff\xfb\x90\x40"],
    "tag_bytes": [b"\x11\x00\x05Title\x06Artist\x00\x041999with\x00nul", b"\x00\x01\xff\xff\xff\xff"],
}


def main():
    root = sys.argv[1]
    for target, inputs in SEEDS.items():
        folder = os.path.join(root, target)
        os.makedirs(folder, exist_ok=True)
        for number, data in enumerate(inputs):
            with open(os.path.join(folder, "seed%02d" % number), "wb") as seed:
                seed.write(data)


if __name__ == "__main__":
    main()
