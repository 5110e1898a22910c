#!/usr/bin/python3
# read_id3.py FILE: what a music library sees of an MP3 file, read with
# mutagen (Debian's python3-mutagen, so run it with /usr/bin/python3).
# One line per fact, "name<TAB>value", in UTF-8:
#   version   the ID3v2 version ("2.3.0")
#   TIT2, TPE1, TSSE, TALB, TPE2, TRCK, TDRC
#             each text frame's texts joined by "/" (missing: no line); TDRC
#             is the recording date as mutagen reads it, from ID3v2.3's
#             TYER and TDAT ("2026-12-15")
#   frames    the number of ID3 frames
#   encoder   the encoder named by the Info frame ("LAME 3.100.0+"), empty without one
#   rate, channels     of the MPEG stream
import sys

import mutagen.id3
import mutagen.mp3

f = mutagen.mp3.MP3(sys.argv[1])
out = []
if f.tags is not None:
    out.append(("version", ".".join(str(n) for n in f.tags.version)))
    out.append(("frames", str(len(f.tags))))
    for key in ("TIT2", "TPE1", "TSSE", "TALB", "TPE2", "TRCK", "TDRC"):
        if key in f.tags:
            out.append((key, "/".join(str(t) for t in f.tags[key].text)))
out.append(("encoder", getattr(f.info, "encoder_info", "") or ""))
out.append(("rate", str(f.info.sample_rate)))
out.append(("channels", str(f.info.channels)))
sys.stdout.write("".join(f"{k}\t{v}\n" for k, v in out))
