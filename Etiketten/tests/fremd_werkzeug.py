"""Fixture and inspection helper for the foreign-tag tests (runs on Debian's
python3 with mutagen).

  fremd_werkzeug.py tagge <datei> <titelbild> [<zweites bild>]
      writes a fixed set of tags, a freeform field (MOOD), a front cover and,
      when given, a second picture of type "other" in front of the cover.
  fremd_werkzeug.py reich <datei>
      adds what rich real-world files carry beyond the fixed set: MusicBrainz
      ids, sort names, ISRC, lyrics, loudness fields and a field whose name
      is no legal Vorbis name.
  fremd_werkzeug.py mehrfach <datei>
      writes fields of several values: two artists, two genres and two
      MusicBrainz artist ids (ID3v2.4 frames, M4A items of several data
      atoms, repeated Vorbis comments).
  fremd_werkzeug.py ape <datei> [<titelbild>]
      appends an APEv2 tag (as foobar2000 and mp3gain write them into MP3
      files, in front of an ID3v1 tag) with the fixed set under APE's item
      names, and the picture as "Cover Art (Front)".
  fremd_werkzeug.py zeige <datei>
      prints the file's tags as JSON, as mutagen sees them (a file ending in
      .id3 is read as a bare ID3 tag).
"""
import json
import sys

import mutagen
from mutagen import id3
from mutagen.aiff import AIFF
from mutagen.mp3 import MP3
from mutagen.mp4 import MP4, MP4Cover, MP4FreeForm
from mutagen.wave import WAVE

TAGS = {
    "TITLE": "Fremder Titel – Ä",
    "ARTIST": "Künstlerin",
    "ALBUM": "Das Album",
    "ALBUMARTIST": "Albumleute",
    "GENRE": "Jazz",
    "DATE": "2021",
    "COMPOSER": "Komponist",
    "COMMENT": "Ein Kommentar",
    "COPYRIGHT": "(c) 2021 Niemand",
    "TRACKNUMBER": "3/12",
    "DISCNUMBER": "1/2",
    "BPM": "120",
    "MOOD": "heiter",
}


def lies(pfad):
    with open(pfad, "rb") as f:
        return f.read()


def id3_rahmen(tags, titelbild, zweites):
    t = TAGS
    rahmen = [
        id3.TIT2(encoding=3, text=t["TITLE"]),
        id3.TPE1(encoding=3, text=t["ARTIST"]),
        id3.TALB(encoding=3, text=t["ALBUM"]),
        id3.TPE2(encoding=3, text=t["ALBUMARTIST"]),
        id3.TCON(encoding=3, text=t["GENRE"]),
        id3.TDRC(encoding=3, text=t["DATE"]),
        id3.TCOM(encoding=3, text=t["COMPOSER"]),
        id3.COMM(encoding=3, lang="deu", desc="", text=t["COMMENT"]),
        id3.TCOP(encoding=3, text=t["COPYRIGHT"]),
        id3.TRCK(encoding=3, text=t["TRACKNUMBER"]),
        id3.TPOS(encoding=3, text=t["DISCNUMBER"]),
        id3.TBPM(encoding=3, text=t["BPM"]),
        id3.TXXX(encoding=3, desc="mood", text=t["MOOD"]),
    ]
    if zweites:
        rahmen.append(id3.APIC(encoding=3, mime=mime(zweites), type=0, desc="andere", data=lies(zweites)))
    rahmen.append(id3.APIC(encoding=3, mime=mime(titelbild), type=3, desc="vorn", data=lies(titelbild)))
    for r in rahmen:
        tags.add(r)


def mime(pfad):
    d = lies(pfad)
    if d.startswith(b"\x89PNG"):
        return "image/png"
    if d.startswith(b"GIF8"):
        return "image/gif"
    if d.startswith(b"BM"):
        return "image/bmp"
    if d[:4] == b"RIFF" and d[8:12] == b"WEBP":
        return "image/webp"
    return "image/jpeg"


def tagge(pfad, titelbild, zweites=None):
    endung = pfad.lower().rsplit(".", 1)[-1]
    if endung == "mp3":
        f = MP3(pfad)
    elif endung in ("wav", "wave"):
        f = WAVE(pfad)
    elif endung in ("aif", "aiff", "aifc"):
        f = AIFF(pfad)
    elif endung == "m4a":
        f = MP4(pfad)
        t = TAGS
        if f.tags is None:
            f.add_tags()
        f.tags["\xa9nam"] = t["TITLE"]
        f.tags["\xa9ART"] = t["ARTIST"]
        f.tags["\xa9alb"] = t["ALBUM"]
        f.tags["aART"] = t["ALBUMARTIST"]
        f.tags["\xa9gen"] = t["GENRE"]
        f.tags["\xa9day"] = t["DATE"]
        f.tags["\xa9wrt"] = t["COMPOSER"]
        f.tags["\xa9cmt"] = t["COMMENT"]
        f.tags["cprt"] = t["COPYRIGHT"]
        f.tags["trkn"] = [(3, 12)]
        f.tags["disk"] = [(1, 2)]
        f.tags["tmpo"] = [120]
        f.tags["----:com.apple.iTunes:MOOD"] = [MP4FreeForm(t["MOOD"].encode("utf-8"))]
        bilder = []
        for p in ([zweites] if zweites else []) + [titelbild]:
            art = MP4Cover.FORMAT_PNG if mime(p) == "image/png" else MP4Cover.FORMAT_JPEG
            bilder.append(MP4Cover(lies(p), imageformat=art))
        f.tags["covr"] = bilder
        f.save()
        return
    else:
        raise SystemExit("unbekannte Endung: " + pfad)
    if f.tags is None:
        f.add_tags()
    id3_rahmen(f.tags, titelbild, zweites)
    f.save(v2_version=4) if endung == "mp3" else f.save()


def reich(pfad):
    endung = pfad.lower().rsplit(".", 1)[-1]
    if endung == "m4a":
        f = MP4(pfad)
        if f.tags is None:
            f.add_tags()
        frei = {"MusicBrainz Album Id": "mb-album", "ISRC": "DEA000000001", "Stimmung Ü": "froh",
                "R128_TRACK_GAIN": "-512", "replaygain_track_gain": "-3.1 dB"}
        for name, wert in frei.items():
            # mutagen writes item names as Latin-1; iTunes and TagLib read UTF-8.
            name = name.encode("utf-8").decode("latin-1")
            f.tags["----:com.apple.iTunes:" + name] = [MP4FreeForm(wert.encode("utf-8"))]
        f.tags["soar"] = ["Sortierte Künstlerin"]
        f.tags["\xa9lyr"] = ["La la la"]
        f.save()
        return
    f = {"mp3": MP3, "wav": WAVE, "aiff": AIFF, "aif": AIFF}[endung](pfad)
    if f.tags is None:
        f.add_tags()
    for r in (id3.TXXX(encoding=3, desc="MusicBrainz Album Id", text="mb-album"),
              id3.TSRC(encoding=3, text="DEA000000001"),
              id3.TXXX(encoding=3, desc="Stimmung Ü", text="froh"),
              id3.TXXX(encoding=3, desc="R128_TRACK_GAIN", text="-512"),
              id3.TXXX(encoding=3, desc="replaygain_track_gain", text="-3.1 dB"),
              id3.TSOP(encoding=3, text="Sortierte Künstlerin"),
              id3.USLT(encoding=3, lang="deu", desc="", text="La la la"),
              id3.COMM(encoding=3, lang="eng", desc="iTunNORM", text=" 0000044E 00000000")):
        f.tags.add(r)
    f.save(v2_version=4) if endung == "mp3" else f.save()


MEHRFACH = {
    "TITLE": ["Zu zweit"],
    "ARTIST": ["Anna Ö", "Bernd"],
    "GENRE": ["Jazz", "Pop"],
    "MUSICBRAINZ_ARTISTID": ["mb-anna", "mb-bernd"],
}


def mehrfach(pfad):
    t = MEHRFACH
    endung = pfad.lower().rsplit(".", 1)[-1]
    if endung == "flac":
        from mutagen.flac import FLAC
        f = FLAC(pfad)
        for name, werte in t.items():
            f[name] = werte
        f.save()
        return
    if endung == "m4a":
        f = MP4(pfad)
        if f.tags is None:
            f.add_tags()
        f.tags["\xa9nam"] = t["TITLE"]
        f.tags["\xa9ART"] = t["ARTIST"]
        f.tags["\xa9gen"] = t["GENRE"]
        f.tags["----:com.apple.iTunes:MusicBrainz Artist Id"] = [
            MP4FreeForm(w.encode("utf-8")) for w in t["MUSICBRAINZ_ARTISTID"]]
        f.save()
        return
    f = {"mp3": MP3, "wav": WAVE, "aiff": AIFF, "aif": AIFF}[endung](pfad)
    if f.tags is None:
        f.add_tags()
    for r in (id3.TIT2(encoding=3, text=t["TITLE"]),
              id3.TPE1(encoding=3, text=t["ARTIST"]),
              id3.TCON(encoding=3, text=t["GENRE"]),
              id3.TXXX(encoding=3, desc="MusicBrainz Artist Id", text=t["MUSICBRAINZ_ARTISTID"])):
        f.tags.add(r)
    f.save(v2_version=4)


APE_NAMEN = {
    "TITLE": "Title", "ARTIST": "Artist", "ALBUM": "Album", "ALBUMARTIST": "Album Artist",
    "GENRE": "Genre", "DATE": "Year", "COMPOSER": "Composer", "COMMENT": "Comment",
    "COPYRIGHT": "Copyright", "TRACKNUMBER": "Track", "DISCNUMBER": "Disc", "BPM": "BPM",
    "MOOD": "Mood",
}


def ape(pfad, titelbild=None):
    from mutagen.apev2 import APEv2, APEValue, BINARY
    t = APEv2()
    for name, wert in TAGS.items():
        t[APE_NAMEN[name]] = wert
    if titelbild:
        t["Cover Art (Front)"] = APEValue(b"vorn.png\0" + lies(titelbild), BINARY)
    t.save(pfad)


class _RohesId3:
    def __init__(self, pfad):
        self.tags = id3.ID3(pfad)


def zeige(pfad):
    f = _RohesId3(pfad) if pfad.endswith(".id3") else mutagen.File(pfad)
    aus = {}
    if f is None or f.tags is None:
        print(json.dumps(aus))
        return
    if isinstance(f, MP4):
        for k, v in f.tags.items():
            if k == "covr":
                aus[k] = [{"format": int(c.imageformat), "laenge": len(bytes(c))} for c in v]
            elif k.startswith("----"):
                aus[k] = [bytes(x).decode("utf-8", "replace") for x in v]
            elif k in ("trkn", "disk"):
                aus[k] = [list(x) for x in v]
            else:
                aus[k] = [str(x) for x in v]
    elif hasattr(f.tags, "getall"):
        for r in f.tags.values():
            if r.FrameID == "APIC":
                aus.setdefault("APIC", []).append({"mime": r.mime, "typ": int(r.type), "laenge": len(r.data)})
            elif r.FrameID == "TXXX":
                aus["TXXX:" + r.desc] = [str(x) for x in r.text]
            elif r.FrameID == "COMM":
                aus["COMM"] = [str(x) for x in r.text]
                aus["COMM:lang"] = [r.lang]
            elif hasattr(r, "text"):
                aus[r.FrameID] = [str(x) for x in r.text]
    else:
        for k, v in f.tags.items():
            aus[k] = list(v) if isinstance(v, list) else [str(v)]
    print(json.dumps(aus, ensure_ascii=False, sort_keys=True))


if __name__ == "__main__":
    if len(sys.argv) >= 4 and sys.argv[1] == "tagge":
        tagge(*sys.argv[2:])
    elif len(sys.argv) == 3 and sys.argv[1] == "reich":
        reich(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "mehrfach":
        mehrfach(sys.argv[2])
    elif len(sys.argv) in (3, 4) and sys.argv[1] == "ape":
        ape(*sys.argv[2:])
    elif len(sys.argv) == 3 and sys.argv[1] == "zeige":
        zeige(sys.argv[2])
    else:
        raise SystemExit(__doc__)
