#!/usr/bin/env python3
"""Writes the fuzz targets' seed inputs, the shapes the unit tests use, into
SEEDS/<target>/ (scripts/fuzz.sh runs it): usage seeds.py SEEDS"""

import base64
import os
import struct
import sys
import zlib


def extended(value):
    """A positive whole number as an 80-bit big-endian extended float."""
    top = value.bit_length() - 1
    return struct.pack(">HIxxxx", 16383 + top, (value << (31 - top)) & 0xFFFFFFFF)


def wav(channels, rate, bits, format_tag=1):
    return (b"RIFF" + struct.pack("<I", 36) + b"WAVEfmt " + struct.pack("<IHHIIHH", 16, format_tag, channels, rate,
            rate * channels * bits // 8, channels * bits // 8, bits) + b"data" + struct.pack("<I", 0))


def wav_chunks(channels, rate, bits, format_tag=1, before=b"", extensible=None, riff=b"RIFF", ds64=None):
    """A WAV file with chunks before its format chunk, WAVE_FORMAT_EXTENSIBLE
    (extensible: the sub-format tag and the channel mask) or RF64's ds64."""
    fields = struct.pack("<HHIIHH", 0xFFFE if extensible else format_tag, channels, rate,
                         rate * channels * bits // 8, channels * bits // 8, bits)
    if extensible:
        fields += struct.pack("<HHIH", 22, bits, extensible[1], extensible[0])
        fields += b"\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71"
    samples = bytes(channels * bits // 8 * 4)
    data_size = 0xFFFFFFFF if ds64 is not None else len(samples)
    body = b"WAVE"
    if ds64 is not None:
        body += b"ds64" + struct.pack("<IQQQI", 28, 0, ds64, 4, 0)
    body += before + b"fmt " + struct.pack("<I", len(fields)) + fields + b"data" + struct.pack("<I", data_size) + samples
    return riff + struct.pack("<I", 0xFFFFFFFF if ds64 is not None else len(body)) + body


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


def details():
    """The tags' details after the terminator: the first record's full texts, numbers and cover."""
    texts = [b"A title longer than the thirty characters", b"", b"", b"", b"Shoegaze"]
    entry = struct.pack("<i", 0) + b"".join(text(t) for t in texts) + struct.pack("<iiiii", -1, 3, 12, 1, 2)
    entry += text(b"Various") + text(b"Composer") + text(b"C:\\music\\cover.jpg")
    return b"DETAILS" + entry + struct.pack("<i", -1)


def tracks():
    """Both records as tracks of one disc image: the sheet, number, row text, ISRC, catalog and pieces."""
    def entry(index, number, pieces):
        body = struct.pack("<i", index) + text(b"C:\\music\\album.cue") + struct.pack("<i", number)
        body += text(b"%02d - Song" % number) + text(b"GBAYE0000351") + text(b"0724384960650")
        body += struct.pack("<i", len(pieces))
        for path, first, end in pieces:
            body += text(path) + struct.pack("<QQ", first, end)
        return body
    return (b"TRACKS " + entry(0, 1, [(b"C:\\music\\song.wav", 0, 588000)]) +
            entry(1, 2, [(b"C:\\music\\song.wav", 588000, 1176000), (b"C:\\music\\b.wav", 0, 5 << 32)]) +
            struct.pack("<i", -1))


def banner(marker_at, version, second_line, size=8192):
    data = bytearray(b"x" * size)
    data[marker_at:marker_at + 7] = b"======="
    if second_line:
        data[marker_at + 69:marker_at + 70] = b"="
        data[marker_at + 93:marker_at + 97] = version
    else:
        data[marker_at + 69:marker_at + 73] = version
    return bytes(data)


def syncsafe(value):
    return bytes((value >> shift) & 0x7F for shift in (21, 14, 7, 0))


def id3v2(version, frames, flags=0):
    return b"ID3" + bytes([version, 0, flags]) + syncsafe(len(frames)) + frames


def id3_frame(version, frame_id, body, flags=0):
    if version == 2:
        return frame_id + len(body).to_bytes(3, "big") + body
    size = len(body).to_bytes(4, "big") if version == 3 else syncsafe(len(body))
    return frame_id + size + bytes([0, flags]) + body


def vorbis_comment(lines):
    return (struct.pack("<I", 6) + b"vendor" + struct.pack("<I", len(lines)) +
            b"".join(struct.pack("<I", len(line)) + line for line in lines))


def picture_block(image):
    return (struct.pack(">II", 3, 9) + b"image/png" + struct.pack(">I", 5) + b"front" + bytes(16) +
            struct.pack(">I", len(image)) + image)


def ogg_page(packet_pieces, flags, sequence):
    """One page (checksum left zero: the tag reader does not check it) of the given lacing pieces."""
    lacing = bytes(len(piece) for piece in packet_pieces)
    return (b"OggS\x00" + bytes([flags]) + bytes(8) + struct.pack("<III", 7, sequence, 0) + bytes([len(lacing)]) +
            lacing + b"".join(packet_pieces))


def riff_chunk(chunk_id, body, big=False):
    return chunk_id + struct.pack(">I" if big else "<I", len(body)) + body + (b"\x00" if len(body) % 2 else b"")


def source_tags_seeds():
    utf16 = "Привет".encode("utf-16")
    v23 = id3v2(3, id3_frame(3, b"TIT2", b"\x01" + utf16) + id3_frame(3, b"TCON", b"\x00(17)Rock") +
                id3_frame(3, b"COMM", b"\x00eng\x00Live") + id3_frame(3, b"APIC", b"\x00image/png\x00\x03\x00png!"))
    v24 = id3v2(4, id3_frame(4, b"TIT2", b"\x03" + "夜明け".encode() + b"\x00B") +
                id3_frame(4, b"TPE1", b"\x01\xff\x00\xfea\x00", 0x02) + id3_frame(4, b"TRCK", b"\x003/12"))
    v22 = id3v2(2, id3_frame(2, b"TT2", b"\x00Song") + id3_frame(2, b"PIC", b"\x00PNG\x03\x00png"))
    v1 = b"TAG" + b"Title".ljust(30, b"\x00") + b"Artist".ljust(30, b"\x00") + bytes(30) + b"1999" + bytes(28) + b"\x00\x07\x11"
    frame = b"\xff\xfb\x90\x40" + bytes(413)
    info = riff_chunk(b"LIST", b"INFO" + riff_chunk(b"INAM", b"Caf\xe9\x00") + riff_chunk(b"ITRK", b"3/12\x00"))
    wav_body = b"WAVE" + riff_chunk(b"fmt ", bytes(16)) + info + riff_chunk(b"id3 ", v23)
    aiff_body = (b"AIFF" + riff_chunk(b"NAME", b"Song", True) + riff_chunk(b"ANNO", b"one", True) +
                 riff_chunk(b"ID3 ", v22, True))
    comments = vorbis_comment([b"TITLE=Song", b"artist=A", b"ARTIST=B", b"TRACKNUMBER=3/12",
                               b"METADATA_BLOCK_PICTURE=" + base64.b64encode(picture_block(b"png!"))])
    flac = (b"fLaC" + b"\x00" + (34).to_bytes(3, "big") + bytes(34) + b"\x04" + len(comments).to_bytes(3, "big") +
            comments + b"\x86" + len(picture_block(b"img")).to_bytes(3, "big") + picture_block(b"img"))
    packet = b"\x03vorbis" + comments + b"\x01"
    pieces = [packet[i:i + 255] for i in range(0, len(packet), 255)] + ([b""] if len(packet) % 255 == 0 else [])
    vorbis = (ogg_page([b"\x01vorbis" + bytes(23)], 2, 0) + ogg_page(pieces[:1], 0, 1) +
              ogg_page(pieces[1:], 1, 2))
    opus = ogg_page([b"OpusHead\x01\x02" + bytes(9)], 2, 0) + ogg_page([b"OpusTags" + comments], 0, 1)
    return [v23 + frame + frame + v1, v24 + frame, v22 + frame + v1, b"RIFF" + struct.pack("<I", len(wav_body)) + wav_body,
            b"FORM" + struct.pack(">I", len(aiff_body)) + aiff_body, flac, vorbis, opus,
            id3v2(3, id3_frame(3, b"TIT2", b"\x01\xff\xfe\xff\x00").replace(b"\xff", b"\xff\x00"), 0x80)]


def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def lame_mp3(frames):
    """A file of LAME's shape: its info frame (its CRC holding) and frames of 417 bytes."""
    header = b"\xff\xfb\x90\x44"
    music = b"".join(header + bytes([65 + i]) * 413 for i in range(frames))
    info = (header + bytes(32) + b"Info" + struct.pack(">II", 15, frames) + bytes(108) + b"LAME3.100" + bytes(12) +
            b"\x24\x00\x64" + bytes(8) + struct.pack(">H", crc16(music)))
    info += struct.pack(">H", crc16(info))
    return info + bytes(417 - len(info)) + music


def guid(text):
    """A GUID as ASF lays it out: the first three fields little-endian."""
    a, b, c, d, e = text.split("-")
    return struct.pack("<IHH", int(a, 16), int(b, 16), int(c, 16)) + bytes.fromhex(d + e)


def asf_object(text, body):
    return guid(text) + struct.pack("<Q", 24 + len(body)) + body


def utf16(value):
    return value.encode("utf-16-le") + b"\x00\x00"


def asf_file(children):
    header = asf_object("75B22630-668E-11CF-A6D9-00AA0062CE6C", struct.pack("<I", len(children)) + b"\x01\x02" +
                        b"".join(children))
    return header + asf_object("75B22636-668E-11CF-A6D9-00AA0062CE6C", bytes(16) + struct.pack("<Q", 0) + b"\x01\x01")


def asf_seeds():
    """WMA 2 with its tags (content description, extended content
    description with a picture, metadata library), WMA Pro embedded in the
    header extension, and WMA Lossless."""
    def properties(duration, preroll):
        return asf_object("8CABDCA1-A947-11CF-8EE4-00C00C205365", bytes(40) + struct.pack("<QQQIIII", duration, duration,
                          preroll, 2, 3200, 3200, 128000))

    def stream(tag, channels, rate, bits, codec_bits=None, flags=1):
        wave = struct.pack("<HHIIHH", tag, channels, rate, 16000, 2973, bits)
        wave += struct.pack("<HH", 18, codec_bits) + bytes(16) if codec_bits else struct.pack("<H", 10) + bytes(10)
        return asf_object("B7DC0791-A9B7-11CF-8EE6-00C00C205365", guid("F8699E40-5B4D-11CF-A8FD-00805F5C442B") +
                          bytes(24) + struct.pack("<IIHI", len(wave), 0, flags, 0) + wave)

    def extension(children):
        data = b"".join(children)
        return asf_object("5FBF03B5-A92E-11CF-8EE3-00C00C205365", bytes(16) + struct.pack("<HI", 6, len(data)) + data)

    def picture(kind, image):
        return struct.pack("<BI", kind, len(image)) + utf16("image/jpeg") + utf16("Cover") + image

    texts = [utf16(t) for t in ["Title", "Автор", "(c)", "Comment", ""]]
    description = asf_object("75B22633-668E-11CF-A6D9-00AA0062CE6C", struct.pack("<5H", *map(len, texts)) + b"".join(texts))
    descriptors = [("WM/AlbumTitle", 0, utf16("アルバム")), ("WM/TrackNumber", 3, struct.pack("<I", 3)),
                   ("WM/PartOfSet", 0, utf16("1/2")), ("WM/Genre", 0, utf16("Rock")),
                   ("WM/Picture", 1, picture(3, b"\xff\xd8jpeg"))]
    extended = asf_object("D2D0A440-E307-11D2-97F0-00A0C95EA850", struct.pack("<H", len(descriptors)) + b"".join(
        struct.pack("<H", len(utf16(n))) + utf16(n) + struct.pack("<HH", t, len(v)) + v for n, t, v in descriptors))
    records = [("WM/Genre", 0, utf16("Blues")), ("WM/Track", 3, struct.pack("<I", 2)), ("WM/Picture", 1, picture(4, b"back"))]
    library = asf_object("44231C94-9498-49D1-A141-1D134E457054", struct.pack("<H", len(records)) + b"".join(
        struct.pack("<HHHHI", 0, 0, len(utf16(n)), t, len(v)) + utf16(n) + v for n, t, v in records))
    embedded = asf_object("14E6A5CB-C672-4332-8399-A96952065B5A", bytes(60) + struct.pack("<HH", 1, 1) +
                          struct.pack("<HH", 0, 4) + b"name" + bytes(16) + struct.pack("<HI", 2, 3) + b"ext" +
                          stream(0x0162, 6, 48000, 24, 24))
    return [asf_file([properties(131000000, 3100), extension([library]), stream(0x0161, 2, 44100, 16), description,
                      extended]),
            asf_file([properties(40000000, 0), extension([embedded])]),
            asf_file([properties(99999999, 1000), stream(0x0163, 2, 96000, 24, 24), stream(0x0160, 1, 22050, 16)])]
def wavpack_block(flags, total, samples, sub_blocks):
    return (b"wvpk" + struct.pack("<IHBBIIIII", 24 + len(sub_blocks), 0x410, 0, 0, total, 0, samples, flags, 0) +
            sub_blocks)


def ape_item(key, value, flags=0):
    return struct.pack("<II", len(value), flags) + key + b"\x00" + value


def ape_tag(items):
    body = b"".join(items)
    return body + b"APETAGEX" + struct.pack("<IIII", 2000, len(body) + 32, len(items), 0) + bytes(8)


def ape_family_seeds():
    """WavPack blocks (stereo, hybrid, six channels, a rate of its own), Monkey's
    Audio of both header layouts, TTA, Musepack SV7 and SV8, and APE tags."""
    audio = b"\x0a\x14" + bytes(40)
    stereo = (9 << 23) | 0x1801
    wavpack = wavpack_block(stereo, 44100, 0, b"") + wavpack_block(stereo, 44100, 4410, audio)
    hybrid = wavpack_block(stereo | 0x08, 441000, 22050, audio) + bytes(2000)
    six = wavpack_block((9 << 23) | 0x0801, 4410, 4410, b"\x0d\x01\x06\x3f" + audio)
    custom = wavpack_block((15 << 23) | 0x1881, 4410, 4410, b"\x67\x02\x10\x9f\x00\x00" + audio)
    monkey = (b"MAC " + struct.pack("<HHIIIIIII", 3990, 0, 52, 24, 8, 0, 0, 0, 0) + bytes(16) +
              struct.pack("<HHIIIHHI", 2000, 0, 73728, 1000, 2, 16, 2, 44100) + bytes(8))
    old_monkey = b"MAC " + struct.pack("<HHHHIIIII", 3970, 3000, 0x14, 2, 44100, 0, 0, 2, 500) + struct.pack("<II", 0, 2) + bytes(8)
    tta_header = b"TTA1" + struct.pack("<HHHII", 1, 2, 16, 44100, 100000)
    tta = tta_header + struct.pack("<I", zlib.crc32(tta_header)) + bytes(4 * 3 + 4)
    sv7 = b"MP+\x07" + struct.pack("<I", 10) + b"\x00\x00\x00\x9a" + bytes(12) + bytes(100)
    sh = b"\x12\x34\x56\x78\x08\x93\xd3\x0a\x00\x1b\x1b"
    sv8 = b"MPCK" + b"RG\x0c" + bytes(9) + b"SH" + bytes([len(sh) + 3]) + sh + b"SE\x03"
    cover = ape_item(b"Cover Art (Front)", b"cover.jpg\x00\xff\xd8\xff\xe0" + bytes(20), 2)
    tag = ape_tag([ape_item(b"Title", b"Song"), ape_item(b"Artist", b"One\x00Two"), ape_item(b"Track", b"3/12"),
                   ape_item(b"ALBUMARTIST", b"Various"), cover])
    v1 = b"TAG" + b"Title".ljust(30, b"\x00") + bytes(60) + b"1999" + bytes(28) + b"\x00\x07\x11"
    lyrics = b"LYRICSBEGININD0000210" + b"000021LYRICS200"
    return [wavpack, hybrid, six, custom, monkey, old_monkey, tta, id3v2(3, id3_frame(3, b"TIT2", b"\x00V2")) + tta,
            sv7, sv8, wavpack + tag, tta + tag + v1, sv8 + tag + lyrics + v1, monkey + v1]
def box(kind, body, version=None):
    """An MP4 box; a full box where a version is given."""
    if version is not None:
        body = struct.pack(">I", version << 24) + body
    return struct.pack(">I", 8 + len(body)) + kind + body


def mp4_track(entry, scale, times, edit=None, handler=b"soun"):
    stts = struct.pack(">I", len(times)) + b"".join(struct.pack(">II", count, delta) for count, delta in times)
    stbl = box(b"stbl", box(b"stsd", struct.pack(">I", 1) + entry, 0) + box(b"stts", stts, 0))
    mdhd = box(b"mdhd", bytes(8) + struct.pack(">III", scale, sum(c * d for c, d in times), 0), 0)
    hdlr = box(b"hdlr", bytes(4) + handler + bytes(13), 0)
    trak = box(b"tkhd", bytes(80), 0)
    if edit:
        trak += box(b"edts", box(b"elst", struct.pack(">IIiI", 1, edit[1], edit[0], 0x10000), 0))
    return box(b"trak", trak + box(b"mdia", mdhd + hdlr + box(b"minf", stbl)))


def mp4_audio_entry(kind, channels, rate, boxes):
    return box(kind, bytes(6) + struct.pack(">HQHHII", 1, 0, channels, 16, 0, (rate & 0xFFFF) << 16) + boxes)


def mp4_aac_entry(config, channels=2, rate=44100):
    decoder = b"\x04" + bytes([13 + 2 + len(config)]) + b"\x40\x15" + bytes(3) + struct.pack(">II", 128000, 128000)
    decoder += b"\x05" + bytes([len(config)]) + config
    es = b"\x03" + bytes([3 + len(decoder) + 3]) + b"\x00\x01\x00" + decoder + b"\x06\x01\x02"
    return mp4_audio_entry(b"mp4a", channels, rate, box(b"esds", es, 0))


def mp4_ilst():
    def data(kind, value):
        return box(b"data", struct.pack(">II", kind, 0) + value)
    free = box(b"----", box(b"mean", b"com.apple.iTunes", 0) + box(b"name", b"COMPOSER", 0) + data(1, b"Composer"))
    smpb = box(b"----", box(b"mean", b"com.apple.iTunes", 0) + box(b"name", b"iTunSMPB", 0) +
               data(1, b" 00000000 00000840 000001C4 0000000000015888"))
    items = (box(b"\xa9nam", data(1, "Ночь".encode())) + box(b"\xa9ART", data(2, "夜".encode("utf-16-be"))) +
             box(b"trkn", data(0, struct.pack(">HHHH", 0, 3, 12, 0))) + box(b"disk", data(0, struct.pack(">HHH", 0, 1, 2))) +
             box(b"gnre", data(0, struct.pack(">H", 18))) + box(b"covr", data(13, b"\xff\xd8\xff jpeg") + data(14, b"\x89PNG")) +
             free + smpb)
    return box(b"udta", box(b"meta", box(b"hdlr", bytes(4) + b"mdirappl" + bytes(9), 0) + box(b"ilst", items), 0))


def mp4_seeds():
    ftyp = box(b"ftyp", b"M4A " + bytes(4) + b"M4A mp42isom")
    mdat = box(b"mdat", bytes(64))
    mvhd = box(b"mvhd", bytes(8) + struct.pack(">II", 1000, 0) + bytes(80), 0)
    lc = mp4_track(mp4_aac_entry(b"\x12\x10"), 44100, [(10, 1024)], (1024, 200))
    he = mp4_track(mp4_aac_entry(b"\x2b\x92\x08\x00", 2, 22050), 22050, [(10, 1024)])
    sync = mp4_track(mp4_aac_entry(b"\x13\x90\x56\xe5\x88"), 22050, [(10, 1024)])
    alac_cookie = struct.pack(">IBBBBBBHIII", 4096, 0, 24, 40, 10, 14, 2, 255, 0, 0, 96000)
    alac = mp4_track(mp4_audio_entry(b"alac", 2, 96000, box(b"alac", alac_cookie, 0)), 96000, [(9, 4096), (1, 100)])
    video = mp4_track(box(b"avc1", bytes(78)), 600, [(10, 60)], handler=b"vide")
    return [ftyp + mdat + box(b"moov", mvhd + lc + mp4_ilst()),
            ftyp + box(b"moov", mvhd + he) + mdat,
            ftyp + box(b"moov", mvhd + sync),
            ftyp + struct.pack(">I", 1) + b"mdat" + struct.pack(">Q", 80) + bytes(64) + box(b"moov", mvhd + alac),
            ftyp + box(b"moov", mvhd + lc + video),
            ftyp + box(b"moov", mvhd + mp4_ilst()[8:].replace(b"\x00\x00\x00\x00hdlr", b"hdlr", 0)) + struct.pack(">I", 0) + b"mdat"]


def cue_sheet_seeds():
    """Sheets as rippers write them, after the byte of options (tests/fuzz/cue_sheet.cpp): one image with its
    remarks, gaps and a hidden track; a file per track with the gaps at the files' ends; a data track; UTF-16
    with its mark and code-page bytes; refusals of both kinds."""
    image = (b'REM GENRE "Rock"\r\nREM DATE 1999\r\nREM DISCNUMBER 1/2\r\nCATALOG 0724384260927\r\n'
             b'PERFORMER "Band"\r\nTITLE "Album"\r\nFILE "Album.flac" WAVE\r\n  TRACK 01 AUDIO\r\n'
             b'    TITLE "One"\r\n    ISRC GBAYE9900001\r\n    INDEX 00 00:00:00\r\n    INDEX 01 00:05:00\r\n'
             b'  TRACK 02 AUDIO\r\n    PERFORMER "Guest"\r\n    PREGAP 00:02:00\r\n    INDEX 00 00:58:00\r\n'
             b'    INDEX 01 01:00:00\r\n  TRACK 03 AUDIO\r\n    INDEX 01 00:59:74\r\n')
    per_track = (b'FILE "1.wav" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 00 00:58:00\n'
                 b'FILE "2.wav" WAVE\nINDEX 01 00:00:00\nTRACK 03 AUDIO\nINDEX 01 01:50:00\nFILE "3.wav" WAVE\n'
                 b'TRACK 04 AUDIO\nINDEX 00 00:00:00\nINDEX 01 00:02:00\nFILE "4.wav" WAVE\nTRACK 05 AUDIO\n'
                 b'INDEX 01 00:00:00\n')
    data = (b'FILE "Album.flac" WAVE\rTRACK 01 AUDIO\rINDEX 01 00:00:00\rTRACK 02 AUDIO\rINDEX 01 00:30:00\r'
            b'FILE "data.bin" BINARY\rTRACK 03 MODE1/2352\rINDEX 01 00:00:00\r')
    utf16 = "\ufeffPERFORMER \"Привет\"\r\nFILE a.wav WAVE\r\nTRACK 01 AUDIO\r\nINDEX 01 00:00:00\r\n".encode("utf-16-le")
    code_page = b'TITLE "\xcf\xf0\xe8\x81"\nFILE "a.wav" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n'
    refused = b'FILE "a.wav" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:61:00\nTRACK 01 AUDIO\n'
    backwards = b'FILE "a.wav" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:30:00\nTRACK 02 AUDIO\nINDEX 01 00:10:00\n'
    return [b"\x00" + image, b"\x01" + image, b"\x20" + image, b"\x00" + per_track, b"\x0c" + per_track,
            b"\x10" + per_track, b"\x00" + data, b"\x00" + utf16, b"\x00" + code_page, b"\x02" + code_page,
            b"\x00" + refused, b"\x00" + backwards]


def embedded_cue_seeds():
    """FLAC images with a CUESHEET block (a catalog number, ISRC, a gap, a data track, the lead-out), with the
    sheet in a Vorbis comment; WavPack and Monkey's Audio with the APEv2 item."""
    def stream_info(rate):
        return struct.pack(">HHxxxxxxQ", 4096, 4096, (rate << 44) | (1 << 41) | (15 << 36)) + bytes(16)

    def flac(blocks):
        out = b"fLaC"
        for number, (kind, body) in enumerate(blocks):
            out += bytes([kind | (0x80 if number + 1 == len(blocks) else 0)]) + len(body).to_bytes(3, "big") + body
        return out + b"\xff\xf8 audio"

    def track(offset, number, indexes, isrc=b"", flags=0):
        return (struct.pack(">QB", offset, number) + isrc.ljust(12, b"\x00") + bytes([flags]) + bytes(13) +
                bytes([len(indexes)]) + b"".join(struct.pack(">QB3x", at, index) for at, index in indexes))

    def cue_block(catalog, tracks):
        return catalog.ljust(128, b"\x00") + struct.pack(">Q", 88200) + b"\x80" + bytes(258) + bytes([len(tracks)]) + b"".join(tracks)

    frame = 588
    block = cue_block(b"0724384960650", [track(0, 1, [(0, 1)]),
                                         track(frame * 15017, 2, [(0, 0), (frame * 150, 1)], b"USRC17607839", 0x40),
                                         track(frame * 37500, 3, [(0, 1)], flags=0x80), track(frame * 45000, 170, [])])
    sheet = b'FILE "Album.wav" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n'
    tag = ape_tag([ape_item(b"Title", b"Album"), ape_item(b"Cuesheet", sheet)])
    return [flac([(0, stream_info(44100)), (5, block)]),
            flac([(0, stream_info(48000)), (5, cue_block(b"", [track(640, 1, [(0, 1)]), track(48000, 255, [])]))]),
            flac([(0, stream_info(44100)), (4, vorbis_comment([b"TITLE=Album", b"CUESHEET=" + sheet])), (5, block)]),
            wavpack_block((9 << 23) | 0x1801, 44100, 4410, b"\x0a\x14" + bytes(40)) + tag,
            b"MAC " + struct.pack("<HH", 3990, 0) + bytes(80) + tag]


def frame_range_seeds():
    """Range and piece fields: bounded, to the end, with colons in the path, and a few that are none."""
    return [t.encode() for t in ("0:44100", "123457:400001", "700000:", "0:50000:C:\\Disc 2.flac",
                                 "5::Z:\\a:b.wav", "100:100", "200:100", ":5", "0:281474976710657")]


def mirror_record_seeds():
    """Records as the mirror writes them: plain and escaped names, a measured album member with its blocks, a
    silent one, the largest numbers; one with a damaged line and one of a later version."""
    def line(source, mp3, measured=b"1\t0\t-9.5\t0.988\t-10.25\t1", blocks=b"5000:12 5001:7"):
        return (source + b"\t4000000\t133000000000000000\t9f86d081\t2c26b46b\tfcde2b2e\t" + mp3 + b"\t" + measured +
                b"\t" + blocks + b"\n")
    plain = (b"quillet mirror 1\n" + line(b"Artist\\\\Album\\\\01 - Song.flac", b"Artist\\\\Album\\\\01 - Song.mp3") +
             line(b"Bj\xc3\xb6rk\\\\tab\\there\\nnew\\x01\\xFF.ogg", b"B.mp3") +
             line(b"Silence.wav", b"Silence.mp3", b"1\t1\t0\t0\t\t", b"") +
             line(b"Unmeasured.wv", b"U.mp3", b"0\t0\t0\t0\t\t", b""))
    largest = (b"fendrel mirror 1\r\n" + b"Big.ape\t18446744073709551615\t18446744073709551615\t\t\t\t\t1\t0\t"
               b"-1.7976931348623157e+308\t5e-324\t-0\t\t0:18446744073709551615 20000:0\r\n")
    return [plain, largest, plain + b"Broken\\q\t1\n" + line(b"After.flac", b"After.mp3"),
            b"quillet mirror 2\n" + line(b"Later.flac", b"Later.mp3")]


def audio_identity_seeds():
    """A file of each kind the identity knows, with its tags: FLAC (an MD5 and none,
    after an ID3v2 tag), WAV with INFO, AIFF, MP3 between its tags, Ogg Vorbis
    and Opus with their comments, M4A with ilst and mdat, WavPack with APEv2."""
    def flac(md5):
        info = struct.pack(">HH", 4096, 4096) + bytes(6) + b"\x0a\xc4\x42\xf0\x00\x00\x03\xe8" + md5
        comment = struct.pack("<I", 4) + b"test" + struct.pack("<II", 1, 9) + b"TITLE=abc"
        return b"fLaC\x00\x00\x00\x22" + info + b"\x84" + struct.pack(">I", len(comment))[1:] + comment + bytes(64)
    id3 = b"ID3\x03\x00\x00\x00\x00\x00\x0fTIT2\x00\x00\x00\x05\x00\x00\x00abcd"
    samples = bytes(range(64))
    comment = struct.pack("<I", 4) + b"test" + struct.pack("<II", 1, 9) + b"TITLE=abc"
    vorbis = (ogg_page([b"\x01vorbis" + struct.pack("<IBI", 0, 2, 44100) + bytes(13)], 2, 0) +
              ogg_page([b"\x03vorbis" + comment + b"\x01", b"\x05vorbis" + bytes(20)], 0, 1) +
              ogg_page([samples], 4, 2))
    opus = (ogg_page([b"OpusHead\x01\x02\x38\x01" + struct.pack("<I", 48000) + bytes(3)], 2, 0) +
            ogg_page([b"OpusTags" + comment], 0, 1) + ogg_page([samples, samples[:7]], 4, 2))
    ilst = box(b"ilst", box(b"\xa9nam", box(b"data", struct.pack(">II", 1, 0) + b"abc")))
    m4a = (box(b"ftyp", b"M4A \x00\x00\x00\x00M4A mp42") + box(b"moov", box(b"udta", box(b"meta", ilst, 0))) +
           box(b"mdat", samples))
    return [flac(bytes(16)), id3 + flac(bytes(range(16))),
            wav_chunks(2, 44100, 16, before=riff_chunk(b"LIST", b"INFOINAM" + struct.pack("<I", 4) + b"abc\x00")),
            aiff(2, 44100, 16, b"SSND" + struct.pack(">I", 24) + bytes(8) + samples[:16]),
            id3 + lame_mp3(2) + ape_tag([ape_item(b"Title", b"abc")]) + b"TAG" + bytes(125),
            vorbis, opus, m4a,
            wavpack_block(0, 4, 4, bytes(16)) + ape_tag([ape_item(b"Title", b"abc")]) + b"TAG" + bytes(125)]


SEEDS = {
    "audio_identity": audio_identity_seeds(),
    "frame_range": frame_range_seeds(),
    "probe_header": [wav(2, 44100, 16), wav(1, 22050, 8), wav(2, 44100, 16, 85), aiff(2, 44100, 16),
                     aiff(1, 32000, 8, b"SSND" + struct.pack(">I", 20) + bytes(20)),
                     aiff(2, 44100, 16, b"COMT" + struct.pack(">I", 5) + b"hello\x00"),
                     aiff(2, 44100, 16, form_type=b"AIFC"),
                     wav_chunks(2, 44100, 16, before=b"JUNK" + struct.pack("<I", 27) + bytes(28)),
                     wav_chunks(2, 44100, 16, before=b"LIST" + struct.pack("<I", 4) + b"INFO" + b"bext"
                                + struct.pack("<I", 3) + b"abc\x00"),
                     wav_chunks(6, 48000, 24, extensible=(1, 0x3F)),
                     wav_chunks(2, 44100, 32, extensible=(3, 0x3)),
                     wav_chunks(2, 44100, 64, format_tag=3, before=b"fact" + struct.pack("<II", 4, 4)),
                     wav_chunks(1, 44100, 8, format_tag=6),
                     wav_chunks(2, 44100, 16, riff=b"RF64", ds64=16),
                     wav_chunks(2, 44100, 16, riff=b"BW64", ds64=1 << 40)],
    "extended_rate": [extended(44100), extended(22050), extended(8000), extended(0xFFFFFFFF),
                      b"\xc0\x0e" + extended(44100)[2:], bytes(10), b"\x7f\xff" + bytes(8)],
    "job_list": [job_list(b"QLFILES", True, True), job_list(b"QLFILES", True, False),
                 job_list(b"FRFILES", False, True), job_list(b"FRFILES", False, False),
                 b"QLFILES" + struct.pack("<i", -1),
                 job_list(b"QLFILES", True, True) + details(),
                 job_list(b"QLFILES", True, True) + details() + tracks(),
                 job_list(b"FRFILES", False, False) + tracks()],
    "encoder_version": [banner(1000, b"0.76", False), banner(1000, b"0.80", True), banner(5000, b"abcd", False),
                        b"x" * 20 + b"=======" + b"y" * 10],
    "dde_macro": [b'["C:\\music\\song.wav"]', b'["C:\\music\\song.wav"]\r\n', b'["C:\\music\\a\nb.wav"]',
                  b'["C:\\x"]\x00tail', b'[""]', b"[]", b'[open("C:\\a.wav")]'],
    "command_line": [b'"C:\\Program Files\\quillet.exe" "C:\\music\\a b.wav" -continue',
                     b'quillet.exe a\\\\\\"b "c\\\\" "d""e" f\tg', b"quillet.exe"],
    "stored_values": [b"1\n0\n1\n0\n1\n0\n1\n0\n1\n0\n1\n0\n1\nC:\\out\n128\n2\n1\n3\n100\n200\nC:\\lame.exe",
                      b"\x00 0x7FFFFFFF\n-2147483648\n\x01\n\x02\n0X10\n+5\n  -0x1", b"2\n4294967295\n15\n14"],
    "console_arguments": [b"\x01-j\x00auto\x00-b\x00192\x00-m\x00J stereo\x00-p\x00-V 2\x00C:\\music",
                          b"\x00--help", b"\x00-m\x00left\x00--\x00-a.wav", b"\x01-d",
                          b"\x01--no-split\x00--salvage\x00C:\\music\\Album.flac\x00--\x00--no-split"],
    "source_probe": [b"fLaC\x80\x00\x00\x22\x10\x00\x10\x00" + bytes(6) + b"\x0a\xc4\x42\xf0\x00\x00\xac\x44" + bytes(16),
                     b"OggS\x00\x02" + bytes(20) + b"\x01\x13OpusHead\x01\x02\x38\x01\x44\xac\x00\x00\x00\x00\x00",
                     b"ID3\x03\x00\x00\x00\x00\x00\x02\x00\x00\xff\xfb\x90\x40" + bytes(413) + b"\xff\xfb\x90\x40",
                     # Ogg FLAC's first page, its STREAMINFO without a length, and a last page.
                     ogg_page([b"\x7fFLAC\x01\x00\x00\x01fLaC\x80\x00\x00\x22\x10\x00\x10\x00" + bytes(6) +
                               b"\x0b\xb8\x0a\xf0\x00\x00\x00\x00" + bytes(16)], 2, 0) +
                     ogg_page([bytes(100)], 4, 1),
                     # LAME's Info frame whose count its own bytes cannot hold, and one of zero.
                     lame_mp3(3)[:44] + struct.pack(">II", 1000, 4 * 417) + lame_mp3(3)[52:],
                     lame_mp3(3)[:44] + struct.pack(">I", 0) + lame_mp3(3)[48:]],
    "source_tags": source_tags_seeds(),
    "asf_source": asf_seeds(),
    "ape_family": ape_family_seeds(),
    "job_tags": [b"%artist%\\%album%\\%track% - %title%\x00C:\\Music\\A\\B\\01 - C.wav\x00" + seed
                 for seed in source_tags_seeds()[:4]] + [b"%artist% - %title%\x00C:\\x\\A - B - C.flac"],
    "mp3_check": [struct.pack("<III", 3 * 1152 - 676, 3 * 1152 - 676, 44101) + lame_mp3(3),
                  struct.pack("<III", 1000, 2304, 44100) + lame_mp3(2)[417:] + b"TAG" + bytes(125),
                  struct.pack("<III", 5, 5, 8000) + b"ID3\x03\x00\x00\x00\x00\x00\x04abcd\xff\xe3\x18\xc4" + bytes(20)],
    "output_names": [b"\x00%albumartist%\\%album%\\[%disc%-]%track% - %title%\x00It's a Long Way: to the Top?\x00AC/DC"
                     b"\x00T.N.T.\x00\x001976\x0001\x00\x00Rock\x00\x00\x0001 source",
                     b"\x06%artist%/%album%/%title%\x00" + "\U0001F3B5".encode() * 80 + b"\x00CON\x00nul.txt ..",
                     b"\x03[%genre% - ]%filename%[ (%year%)]\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00 .name. ",
                     b"\x01%tilte%", b"\x02[%a%[", b"\x00a?b",
                     # The long target folder, twelve folders and a short name with its number.
                     b"\x06%artist%/" + "\U0001F3B5".encode() * 18 + b"\\\\\\\\\\\\" + b"x\\\\\\\\.."],
    "mp4_source": mp4_seeds(),
    "cue_sheet": cue_sheet_seeds(),
    "embedded_cue": embedded_cue_seeds(),
    "mirror_record": mirror_record_seeds(),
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
