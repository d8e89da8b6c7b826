#!/usr/bin/python3
"""Tagged sources made with Debian's tools, and their MP3s read back by mutagen.

  tag_fixtures.py make DIR        the sources (and a few untagged ones) under DIR
  tag_fixtures.py check DIR OUT   each MP3 in OUT against what its source carries

Every fixture is one row of FIXTURES: the file, how it is tagged, and the
frames its MP3's ID3v2.3 tag must hold (after a real encode with ID3v2 on);
the ID3v1 tag must hold the Latin-1 forms of title, artist, album, year and
comment ("?" outside Latin-1, 30 bytes), and the cover's bytes must be the
source's own. The texts come in several scripts.
"""

import base64
import os
import struct
import subprocess
import sys
import zlib

from mutagen.id3 import ID3, APIC, COMM, TALB, TCOM, TCON, TDRC, TIT2, TPE1, TPE2, TPOS, TRCK
from mutagen.wave import WAVE


def png(width, height, rgb):
    """A small PNG of one colour."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    rows = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


# A JPEG's frame of bytes: what is checked is that they come back unchanged.
JPEG = bytes.fromhex("ffd8ffe000104a46494600010100000100010000") + bytes(range(256)) * 3 + b"\xff\xd9"
PNG_RED = png(4, 3, (200, 20, 20))
PNG_BLUE = png(3, 5, (20, 20, 200))

LONG_TITLE = "Études pour la main gauche, livre premier (extrait)"  # longer than ID3v1's 30
CYRILLIC = "Сергей Прокофьев"
JAPANESE = "雨の日の歌"
EMOJI = "Sunny 🌞 mix"

# name, how it is tagged, the ID3v2.3 frames expected, the cover's bytes (or None)
FIXTURES = [
    ("flac-tags.flac", "flac", {
        "TIT2": LONG_TITLE, "TPE1": CYRILLIC, "TALB": JAPANESE, "TYER": "2001", "COMM": EMOJI, "TCON": "Rock",
        "TRCK": "3/12", "TPOS": "1/2", "TPE2": "Разные исполнители", "TCOM": "Фредерик Шопен"}, PNG_RED),
    ("vorbis-tags.ogg", "vorbis", {
        "TIT2": "Ölfeld", "TPE1": "Ватага", "TALB": "Album Ω", "TYER": "1987", "TCON": "Shoegaze",
        "TRCK": "7", "TPE2": "Various", "TCOM": "伊福部昭"}, PNG_BLUE),
    ("opus-tags.opus", "opus", {
        "TIT2": JAPANESE, "TPE1": "Björk", "TALB": "Début", "TYER": "1993", "COMM": "Ça va", "TCON": "Pop",
        "TRCK": "2/11"}, PNG_RED),
    ("mp3-tags.mp3", "mp3", {
        "TIT2": "Ночь " + EMOJI, "TPE1": "Sigur Rós", "TALB": "Ágætis byrjun", "TYER": "1999", "TCON": "(17)",
        "TRCK": "4/10", "TPOS": "2/2", "TPE2": "Sigur Rós", "TCOM": "Jónsi", "COMM": "über"}, JPEG),
    ("wav-info.wav", "info", {
        "TIT2": "Café Olé", "TPE1": "Ансамбль", "TALB": "Live à Paris", "TYER": "2004", "COMM": "Ünïcödé 🎶",
        "TCON": "Jazz", "TRCK": "5"}, None),
    ("wav-id3.wav", "wav-id3", {
        "TIT2": "Zürich", "TPE1": JAPANESE, "TALB": "Kosmos", "TYER": "2012", "TCON": "Techno"}, None),
    ("aiff-text.aiff", "aiff-text", {"TIT2": "Name chunk", "TPE1": "Author chunk", "COMM": "Annotation"}, None),
    ("m4a-ffmpeg.m4a", "m4a-ffmpeg", {
        "TIT2": "Песня о встречном", "TPE1": "Дмитрий Шостакович", "TALB": "Kino 映画", "TYER": "1932",
        "COMM": "Œuvre 33", "TCON": "Soundtrack", "TRCK": "3/12", "TPOS": "1/2", "TPE2": "Оркестр",
        "TCOM": "Д. Шостакович"}, PNG_RED),
    ("m4a-atomicparsley.m4a", "m4a-atomicparsley", {
        "TIT2": "Tōkyō " + EMOJI, "TPE1": "Ryūichi", "TALB": "千と千尋", "TYER": "2001", "COMM": "Über alles",
        "TCON": "Pop", "TRCK": "5/9", "TPOS": "2/3", "TPE2": "Studio Ghibli", "TCOM": "久石譲"}, JPEG),
    ("m4a-mutagen.m4a", "m4a-mutagen", {
        "TIT2": "Árvíztűrő", "TPE1": "Bartók Béla", "TALB": "Mikrokosmos", "TYER": "1940", "TCON": "Jazz",
        "TRCK": "7/153", "TPOS": "4/6", "TPE2": "Bartók", "TCOM": "Béla Bartók"}, PNG_BLUE),
    ("wma-ffmpeg.wma", "wma-ffmpeg", {
        "TIT2": "Ελληνικά", "TPE1": "Μίκης Θεοδωράκης", "TALB": "Zorba", "TYER": "1964", "TCON": "Rock",
        "TRCK": "2/8", "TPOS": "1/1", "TPE2": "Θεοδωράκης", "TCOM": "Μίκης"}, None),
    ("wma-mutagen.wma", "wma-mutagen", {
        "TIT2": "עברית", "TPE1": "Ofra Haza", "TALB": "Yemenite Songs", "TYER": "1984", "COMM": "שיר",
        "TCON": "Techno", "TRCK": "6/10", "TPOS": "1/2", "TPE2": "Haza", "TCOM": "Traditional"}, JPEG),
    ("wavpack-ape.wv", "ape-wavpack", {
        "TIT2": "Čajovna", "TPE1": "Dvořák", "TALB": "Slovanské tance", "TYER": "1878", "COMM": "Op. 46",
        "TCON": "Rock", "TRCK": "8/16", "TPOS": "1/2", "TPE2": "Česká filharmonie", "TCOM": "Antonín Dvořák"}, PNG_RED),
    ("tta-ape.tta", "ape-tta", {
        "TIT2": "Ünter", "TPE1": "Кино", "TALB": "Группа крови", "TYER": "1988", "TCON": "Pop", "TRCK": "1/11",
        "TPE2": "Виктор Цой", "TCOM": "Цой"}, JPEG),
    ("musepack-ape.mpc", "ape-musepack", {
        "TIT2": JAPANESE, "TPE1": "Ólafur", "TALB": "Eulogy", "TYER": "2007", "COMM": EMOJI, "TCON": "Jazz",
        "TRCK": "4/12", "TPOS": "2/2", "TPE2": "Arnalds", "TCOM": "Ólafur Arnalds"}, PNG_BLUE),
    # No tag of its own, in a folder with a cover: the name pattern gives the tag, the folder its cover.
    (os.path.join("Nina Simone", "Pastel Blues", "03 - Be My Husband.wav"), "name", {
        "TIT2": "Be My Husband", "TPE1": "Nina Simone", "TALB": "Pastel Blues", "TRCK": "3"}, JPEG),
]
# The ID3v1 genre numbers of the fixtures' genres.
GENRE_BYTES = {"Rock": 17, "(17)": 17, "Pop": 13, "Jazz": 8, "Techno": 18, "Soundtrack": 24}

# No tag and no name the pattern matches: an MP3 without any tag, as ever.
UNTAGGED = ["plain.wav", "plain.aiff"]


def run(*command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def sound(path, seconds="0.6", kind=None):
    command = ["sox", "-V1", "-D", "-n", "--comment", "", "-r", "44100", "-c", "2", "-b", "16"]
    command += ["-t", kind] if kind else []
    run(*command, path, "synth", seconds, "sine", "440", "vol", "0.5")


def flac_picture_block(data, mime, kind=3):
    """The FLAC PICTURE block's body (also METADATA_BLOCK_PICTURE's bytes)."""
    mime = mime.encode()
    return (struct.pack(">II", kind, len(mime)) + mime + struct.pack(">I", 0) +
            struct.pack(">IIIII", 0, 0, 0, 0, len(data)) + data)


def riff_chunk(kind, body):
    return kind + struct.pack("<I", len(body)) + body + (b"\x00" if len(body) % 2 else b"")


def add_info(path, fields):
    """A LIST/INFO chunk with the fields in UTF-8, after the WAV's own chunks."""
    data = open(path, "rb").read()
    info = b"INFO" + b"".join(riff_chunk(k.encode(), v.encode() + b"\x00") for k, v in fields)
    data += riff_chunk(b"LIST", info)
    data = data[:4] + struct.pack("<I", len(data) - 8) + data[8:]
    open(path, "wb").write(data)


def add_aiff_texts(path, fields):
    """AIFF's NAME, AUTH and ANNO chunks (big-endian sizes), after its own chunks."""
    data = open(path, "rb").read()
    for kind, text in fields:
        body = text.encode("ascii")
        data += kind + struct.pack(">I", len(body)) + body + (b"\x00" if len(body) % 2 else b"")
    data = data[:4] + struct.pack(">I", len(data) - 8) + data[8:]
    open(path, "wb").write(data)


def make(root):
    os.makedirs(root, exist_ok=True)
    os.chdir(root)
    open("red.png", "wb").write(PNG_RED)
    open("blue.png", "wb").write(PNG_BLUE)
    frames = dict((name, frames) for name, _, frames, _ in FIXTURES)

    sound("source.wav")
    run("flac", "-s", "-f", "source.wav", "-o", "flac-tags.flac")
    f = frames["flac-tags.flac"]
    run("metaflac", "--remove-all-tags", "--set-tag=TITLE=" + f["TIT2"], "--set-tag=ARTIST=" + f["TPE1"],
        "--set-tag=ALBUM=" + f["TALB"], "--set-tag=DATE=2001-05-12", "--set-tag=COMMENT=" + f["COMM"],
        "--set-tag=GENRE=Rock", "--set-tag=TRACKNUMBER=3", "--set-tag=TRACKTOTAL=12", "--set-tag=DISCNUMBER=1",
        "--set-tag=DISCTOTAL=2", "--set-tag=ALBUMARTIST=" + f["TPE2"], "--set-tag=COMPOSER=" + f["TCOM"],
        "--import-picture-from=3||Front||red.png", "flac-tags.flac")

    run("oggenc", "-Q", "source.wav", "-o", "vorbis-tags.ogg")
    f = frames["vorbis-tags.ogg"]
    picture = base64.b64encode(flac_picture_block(PNG_BLUE, "image/png")).decode()
    run("vorbiscomment", "-w", "-t", "TITLE=" + f["TIT2"], "-t", "ARTIST=" + f["TPE1"], "-t", "ALBUM=" + f["TALB"],
        "-t", "YEAR=1987", "-t", "GENRE=Shoegaze", "-t", "TRACKNUMBER=7", "-t", "ALBUMARTIST=" + f["TPE2"],
        "-t", "COMPOSER=" + f["TCOM"], "-t", "METADATA_BLOCK_PICTURE=" + picture, "vorbis-tags.ogg")

    f = frames["opus-tags.opus"]
    run("opusenc", "--quiet", "--title", f["TIT2"], "--artist", f["TPE1"], "--album", f["TALB"], "--date", "1993",
        "--genre", "Pop", "--comment", "DESCRIPTION=" + f["COMM"], "--comment", "TRACKNUMBER=2",
        "--comment", "TRACKTOTAL=11", "--picture", "3||Cover||red.png", "source.wav", "opus-tags.opus")

    run("lame", "--quiet", "-b", "128", "source.wav", "mp3-tags.mp3")
    f = frames["mp3-tags.mp3"]
    tag = ID3()
    tag.add(TIT2(encoding=3, text=f["TIT2"]))
    tag.add(TPE1(encoding=1, text=f["TPE1"]))
    tag.add(TALB(encoding=0, text=f["TALB"]))
    tag.add(TDRC(encoding=3, text="1999"))
    tag.add(TCON(encoding=0, text="(17)"))
    tag.add(TRCK(encoding=0, text="4/10"))
    tag.add(TPOS(encoding=0, text="2/2"))
    tag.add(TPE2(encoding=1, text=f["TPE2"]))
    tag.add(TCOM(encoding=3, text=f["TCOM"]))
    tag.add(COMM(encoding=1, lang="eng", desc="", text=f["COMM"]))
    tag.add(APIC(encoding=3, mime="image/jpeg", type=3, desc="Front", data=JPEG))
    tag.save("mp3-tags.mp3", v2_version=4)

    sound("wav-info.wav")
    f = frames["wav-info.wav"]
    add_info("wav-info.wav", [("INAM", f["TIT2"]), ("IART", f["TPE1"]), ("IPRD", f["TALB"]), ("ICRD", "2004"),
                              ("ICMT", f["COMM"]), ("IGNR", f["TCON"]), ("ITRK", "5")])

    sound("wav-id3.wav")
    f = frames["wav-id3.wav"]
    wave = WAVE("wav-id3.wav")
    wave.add_tags()
    wave.tags.add(TIT2(encoding=1, text=f["TIT2"]))
    wave.tags.add(TPE1(encoding=1, text=f["TPE1"]))
    wave.tags.add(TALB(encoding=0, text=f["TALB"]))
    wave.tags.add(TDRC(encoding=0, text="2012"))
    wave.tags.add(TCON(encoding=0, text="Techno"))
    wave.save(v2_version=3)

    sound("aiff-text.aiff", kind="aiff")
    f = frames["aiff-text.aiff"]
    add_aiff_texts("aiff-text.aiff", [(b"NAME", f["TIT2"]), (b"AUTH", f["TPE1"]), (b"ANNO", f["COMM"])])

    make_containers(frames)

    named = FIXTURES[-1][0]
    os.makedirs(os.path.dirname(named), exist_ok=True)
    sound(named)
    open(os.path.join(os.path.dirname(named), "Folder.JPG"), "wb").write(JPEG)

    sound("plain.wav")
    sound("plain.aiff", kind="aiff")
    os.remove("source.wav")


def make_containers(frames):
    """The M4A, WMA, WavPack, TTA and Musepack rows: the same sound, tagged three ways."""
    open("art.jpg", "wb").write(JPEG)  # not a name the folder's cover may have
    common = ["ffmpeg", "-v", "error", "-y", "-i", "source.wav"]

    f = frames["m4a-ffmpeg.m4a"]
    run(*common, "-i", "red.png", "-map", "0", "-map", "1", "-c:a", "aac", "-c:v", "copy",
        "-disposition:v", "attached_pic", "-metadata", "title=" + f["TIT2"], "-metadata", "artist=" + f["TPE1"],
        "-metadata", "album=" + f["TALB"], "-metadata", "date=1932", "-metadata", "comment=" + f["COMM"],
        "-metadata", "genre=" + f["TCON"], "-metadata", "track=3/12", "-metadata", "disc=1/2",
        "-metadata", "album_artist=" + f["TPE2"], "-metadata", "composer=" + f["TCOM"], "m4a-ffmpeg.m4a")

    f = frames["m4a-atomicparsley.m4a"]
    run(*common, "-c:a", "alac", "m4a-atomicparsley.m4a")
    run("AtomicParsley", "m4a-atomicparsley.m4a", "--overWrite", "--title", f["TIT2"], "--artist", f["TPE1"],
        "--album", f["TALB"], "--year", "2001", "--comment", f["COMM"], "--genre", f["TCON"], "--tracknum", "5/9",
        "--disk", "2/3", "--albumArtist", f["TPE2"], "--composer", f["TCOM"], "--artwork", "art.jpg")

    # mutagen: the album artist and composer only in iTunes' free-form atoms
    # (AtomicParsley above writes a standard genre as iTunes' number, "gnre").
    from mutagen.mp4 import MP4, MP4Cover, MP4FreeForm
    f = frames["m4a-mutagen.m4a"]
    run(*common, "-c:a", "aac", "m4a-mutagen.m4a")
    mp4 = MP4("m4a-mutagen.m4a")
    mp4["\xa9nam"], mp4["\xa9ART"], mp4["\xa9alb"], mp4["\xa9day"] = f["TIT2"], f["TPE1"], f["TALB"], "1940-03-01"
    mp4["\xa9gen"] = f["TCON"]
    mp4["trkn"], mp4["disk"] = [(7, 153)], [(4, 6)]
    mp4["----:com.apple.iTunes:ALBUMARTIST"] = [MP4FreeForm(f["TPE2"].encode())]
    mp4["----:com.apple.iTunes:COMPOSER"] = [MP4FreeForm(f["TCOM"].encode())]
    mp4["covr"] = [MP4Cover(PNG_BLUE, imageformat=MP4Cover.FORMAT_PNG)]
    mp4.save()

    f = frames["wma-ffmpeg.wma"]
    run(*common, "-c:a", "wmav2", "-metadata", "title=" + f["TIT2"], "-metadata", "artist=" + f["TPE1"],
        "-metadata", "album=" + f["TALB"], "-metadata", "WM/Year=1964", "-metadata", "genre=" + f["TCON"],
        "-metadata", "track=2/8", "-metadata", "disc=1/1", "-metadata", "album_artist=" + f["TPE2"],
        "-metadata", "composer=" + f["TCOM"], "wma-ffmpeg.wma")

    from mutagen.asf import ASF, ASFByteArrayAttribute, ASFDWordAttribute
    f = frames["wma-mutagen.wma"]
    run(*common, "-c:a", "wmav1", "wma-mutagen.wma")
    wma = ASF("wma-mutagen.wma")
    wma["Title"], wma["Author"], wma["Description"] = [f["TIT2"]], [f["TPE1"]], [f["COMM"]]
    wma["WM/AlbumTitle"], wma["WM/Year"], wma["WM/Genre"] = [f["TALB"]], ["1984"], [f["TCON"]]
    wma["WM/TrackNumber"] = [ASFDWordAttribute(6)]
    wma["TotalTracks"] = ["10"]
    wma["WM/PartOfSet"], wma["WM/AlbumArtist"], wma["WM/Composer"] = ["1/2"], [f["TPE2"]], [f["TCOM"]]
    mime = "image/jpeg".encode("utf-16-le") + b"\x00\x00"
    description = "Front".encode("utf-16-le") + b"\x00\x00"
    wma["WM/Picture"] = [ASFByteArrayAttribute(struct.pack("<bI", 3, len(JPEG)) + mime + description + JPEG)]
    wma.save()

    from mutagen.apev2 import APEv2, APEValue, BINARY
    for name, make_it, picture, extension in [
            ("wavpack-ape.wv", ["wavpack", "-q", "source.wav", "-o", "wavpack-ape.wv"], PNG_RED, "png"),
            ("tta-ape.tta", [*common, "-c:a", "tta", "tta-ape.tta"], JPEG, "jpg"),
            ("musepack-ape.mpc", ["mpcenc", "--silent", "source.wav", "musepack-ape.mpc"], PNG_BLUE, "png")]:
        run(*make_it)
        f = frames[name]
        tag = APEv2()
        tag["Title"], tag["Artist"], tag["Album"], tag["Year"] = f["TIT2"], f["TPE1"], f["TALB"], f["TYER"]
        tag["Genre"], tag["Track"], tag["Album Artist"], tag["Composer"] = f["TCON"], f["TRCK"], f["TPE2"], f["TCOM"]
        if "COMM" in f:
            tag["Comment"] = f["COMM"]
        if "TPOS" in f:
            tag["Disc"] = f["TPOS"]
        tag["Cover Art (Front)"] = APEValue(b"cover." + extension.encode() + b"\x00" + picture, BINARY)
        tag.save(name)


def latin1_field(text, width):
    """The ID3v1 form: the first characters, "?" outside Latin-1, NUL-padded."""
    data = "".join(c if ord(c) < 256 else "?" for c in text[:width]).encode("latin-1")
    return data[:width].ljust(width, b"\x00")


def check(root, out):
    failures = 0

    def verdict(ok, what):
        nonlocal failures
        print(("ok:   " if ok else "FAIL: ") + what)
        failures += 0 if ok else 1

    for name, _, frames, cover in FIXTURES:
        mp3 = os.path.join(out, os.path.splitext(os.path.basename(name))[0] + ".mp3")
        if not os.path.exists(mp3):
            verdict(False, f"{name}: no MP3")
            continue
        tag = ID3(mp3, translate=False)
        verdict(tag.version == (2, 3, 0), f"{name}: an ID3v2.3 tag (version {tag.version})")
        for frame, expected in frames.items():
            found = tag.getall(frame)
            text = str(found[0].text[0]) if found else None
            verdict(text == expected, f"{name}: {frame} {text!r}" + ("" if text == expected else f", not {expected!r}"))
        pictures = tag.getall("APIC")
        if cover is None:
            verdict(not pictures, f"{name}: no picture")
        else:
            verdict(len(pictures) == 1 and pictures[0].data == cover,
                    f"{name}: the cover's {len(cover)} bytes unchanged" if pictures else f"{name}: no APIC")
        data = open(mp3, "rb").read()
        v1 = data[-128:]
        expected_v1 = (b"TAG" + latin1_field(frames["TIT2"], 30) + latin1_field(frames.get("TPE1", ""), 30) +
                       latin1_field(frames.get("TALB", ""), 30) + latin1_field(frames.get("TYER", ""), 4) +
                       latin1_field(frames.get("COMM", ""), 30))
        verdict(v1[:127] == expected_v1, f"{name}: ID3v1 {v1[:127]!r}" +
                ("" if v1[:127] == expected_v1 else f", not {expected_v1!r}"))
        # A genre the list lacks gives no ID3v1 genre (255); the ID3v2 tag keeps its text.
        genre = GENRE_BYTES.get(frames.get("TCON"), 255)
        verdict(v1[127] == genre, f"{name}: ID3v1 genre {v1[127]}" + ("" if v1[127] == genre else f", not {genre}"))

    for name in UNTAGGED:
        mp3 = os.path.join(out, os.path.splitext(name)[0] + ".mp3")
        data = open(mp3, "rb").read() if os.path.exists(mp3) else b""
        verdict(len(data) > 0 and not data.startswith(b"ID3") and data[-128:-125] != b"TAG",
                f"{name}: an MP3 without any tag")
    return failures


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    else:
        sys.exit(1 if check(sys.argv[2], sys.argv[3]) else 0)
