#!/usr/bin/python3
"""FLAC sources tagged by Debian's tools, and the MP3 paths a name pattern gives them.

  name_fixtures.py make DIR            the sources under DIR (DIR/lib: the two albums of 01.flac)
  name_fixtures.py sources DIR         the tagged sources, one a line, in queue order
  name_fixtures.py check OUT           the MP3s below OUT: exactly the expected paths, tags as the sources have them
  name_fixtures.py listed OUT LISTING  a --dry-run listing: exactly the expected paths, in Windows form

Each row of FIXTURES: the source, its Vorbis comments, and the MP3 path below
the target folder that PATTERN gives it. The MP3's ID3v2.3 tag must hold the
texts exactly as the source has them.
"""

import os
import subprocess
import sys

from mutagen.id3 import ID3

PATTERN = r"%albumartist%\%album%\[%disc%-][%track% - ]%title%"

FIXTURES = [
    ("cyrillic.flac", {"ARTIST": "Сергей Прокофьев", "ALBUM": "Ромео и Джульетта", "TITLE": "Танец рыцарей",
                       "TRACKNUMBER": "13", "TRACKTOTAL": "52"},
     "Сергей Прокофьев/Ромео и Джульетта/13 - Танец рыцарей.mp3"),
    ("japanese.flac", {"ARTIST": "坂本龍一", "ALBUM": "音楽図鑑", "TITLE": "羽の林で 🌲", "TRACKNUMBER": "1"},
     "坂本龍一/音楽図鑑/01 - 羽の林で 🌲.mp3"),
    ("acdc.flac", {"ARTIST": "AC/DC", "ALBUM": "T.N.T.", "TITLE": "It's a Long Way: to the Top?",
                   "TRACKNUMBER": "1"},
     "AC-DC/T.N.T/01 - It's a Long Way - to the Top.mp3"),
    ("device.flac", {"ARTIST": "Band", "ALBUM": "CON", "TITLE": "Song", "TRACKNUMBER": "2"},
     "Band/CON_/02 - Song.mp3"),
    ("compilation.flac", {"ARTIST": "Nina Simone", "ALBUMARTIST": "Various Artists", "ALBUM": "Jazz Hits",
                          "TITLE": "Feeling Good", "TRACKNUMBER": "5", "TRACKTOTAL": "120"},
     "Various Artists/Jazz Hits/005 - Feeling Good.mp3"),
    ("wall-1.flac", {"ARTIST": "Pink Floyd", "ALBUM": "The Wall", "TITLE": "In the Flesh?", "TRACKNUMBER": "1",
                     "DISCNUMBER": "1", "DISCTOTAL": "2"},
     "Pink Floyd/The Wall/1-01 - In the Flesh.mp3"),
    ("wall-2.flac", {"ARTIST": "Pink Floyd", "ALBUM": "The Wall", "TITLE": "Hey You", "TRACKNUMBER": "1",
                     "DISCNUMBER": "2", "DISCTOTAL": "2"},
     "Pink Floyd/The Wall/2-01 - Hey You.mp3"),
    ("single-disc.flac", {"ARTIST": "Solo", "ALBUM": "One", "TITLE": "Three", "TRACKNUMBER": "3",
                          "DISCNUMBER": "1", "DISCTOTAL": "1"},
     "Solo/One/03 - Three.mp3"),
    ("untagged.flac", None, "Unknown Artist/Unknown Album/untagged.mp3"),
    # The same tags twice: the later in queue order gets " (2)".
    ("twin-a.flac", {"ARTIST": "Twin", "ALBUM": "Same", "TITLE": "Copy", "TRACKNUMBER": "7"},
     "Twin/Same/07 - Copy.mp3"),
    ("twin-b.flac", {"ARTIST": "Twin", "ALBUM": "Same", "TITLE": "Copy", "TRACKNUMBER": "7"},
     "Twin/Same/07 - Copy (2).mp3"),
]

# The folder image beside the tagged sources: "Copy cover" puts it beside their MP3s.
COVER = bytes.fromhex("ffd8ffe000104a46494600010100000100010000") + bytes(range(256)) + b"\xff\xd9"

# The ID3v2.3 frames read back, by the Vorbis comment they come from.
FRAMES = {"TITLE": "TIT2", "ARTIST": "TPE1", "ALBUM": "TALB", "ALBUMARTIST": "TPE2"}


def run(*command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def flac(path, tags):
    wav = path + ".wav"
    run("sox", "-V1", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "0.5", "sine", "440", "vol", "0.5")
    run("flac", "-s", "-f", wav, "-o", path)
    os.remove(wav)
    if tags:
        run("metaflac", "--remove-all-tags", *[f"--set-tag={k}={v}" for k, v in tags.items()], path)


def make(root):
    os.makedirs(os.path.join(root, "tagged"), exist_ok=True)
    for name, tags, _ in FIXTURES:
        flac(os.path.join(root, "tagged", name), tags)
    open(os.path.join(root, "tagged", "cover.jpg"), "wb").write(COVER)
    # Two albums whose first tracks have one name.
    for album in ("A", "B"):
        os.makedirs(os.path.join(root, "lib", album), exist_ok=True)
        flac(os.path.join(root, "lib", album, "01.flac"), {"TITLE": "First of " + album})


def mp3s_below(out):
    found = set()
    for folder, _, files in os.walk(out):
        for name in files:
            if name.endswith(".mp3"):
                found.add(os.path.relpath(os.path.join(folder, name), out))
    return found


def compare(found, what):
    expected = {mp3 for _, _, mp3 in FIXTURES}
    for path in sorted(expected - found):
        print(f"FAIL: {what}: missing {path}")
    for path in sorted(found - expected):
        print(f"FAIL: {what}: unexpected {path}")
    return len(expected ^ found)


def check(out):
    failures = compare(mp3s_below(out), "the MP3s below the target folder")
    # The cover once in each folder of a tagged source's MP3, none where no tag took it.
    for folder in {os.path.dirname(mp3) for _, tags, mp3 in FIXTURES}:
        covers = [n for n in os.listdir(os.path.join(out, folder)) if not n.endswith(".mp3")]
        tagged = any(tags for _, tags, mp3 in FIXTURES if os.path.dirname(mp3) == folder)
        expected = ["cover.jpg"] if tagged else []
        if covers != expected:
            failures += 1
            print(f"FAIL: {folder}: {covers}, not {expected}")
        elif tagged and open(os.path.join(out, folder, "cover.jpg"), "rb").read() != COVER:
            failures += 1
            print(f"FAIL: {folder}: the cover's bytes changed")
    for name, tags, mp3 in FIXTURES:
        path = os.path.join(out, mp3)
        if not tags or not os.path.exists(path):
            continue
        tag = ID3(path, translate=False)
        for comment, frame in FRAMES.items():
            if comment not in tags:
                continue
            found = tag.getall(frame)
            text = str(found[0].text[0]) if found else None
            if text != tags[comment]:
                failures += 1
                print(f"FAIL: {mp3}: {frame} {text!r}, not {tags[comment]!r} as in {name}")
    return failures


def listed(out, listing):
    """The MP3 paths of a --dry-run listing ("SOURCE  ->  MP3"), below the target folder OUT."""
    prefix = "Z:" + out.replace("/", "\\") + "\\"
    found = set()
    for line in open(listing, encoding="utf-8").read().replace("\r", "").splitlines():
        if "  ->  " not in line:
            continue
        mp3 = line.split("  ->  ", 1)[1]
        found.add(mp3[len(prefix):].replace("\\", "/") if mp3.startswith(prefix) else mp3)
    return compare(found, "the --dry-run listing")


if __name__ == "__main__":
    command = sys.argv[1]
    if command == "make":
        make(sys.argv[2])
    elif command == "sources":
        for name, _, _ in FIXTURES:
            print(os.path.join(sys.argv[2], "tagged", name))
    elif command == "pattern":
        print(PATTERN)
    elif command == "check":
        sys.exit(1 if check(sys.argv[2]) else 0)
    elif command == "listed":
        sys.exit(1 if listed(sys.argv[2], sys.argv[3]) else 0)
