#!/usr/bin/env python3
"""Writes the inputs that once took a parser past its bound (100 ms per 100 KB), too large to keep
as seed files, into <folder>/<target>/; scripts/fuzz.sh runs each target over them too.
    make_regressions.py <folder>
"""
import os
import sys

# A piece repeated up to about the given size.
def repeated(piece, size):
    return piece * max(1, size // len(piece))

INPUTS = {
    "fuzz_profile": {
        # One section name again and again: each deletion of the section went over the whole file.
        "repeated-section-1k.ini": repeated(b"[S]\nkey=value\n", 14000),
        "repeated-section-7k.ini": repeated(b"[S]\nkey=value\n", 100000),
    },
    "fuzz_feeds": {
        # &amp; chains broken by other pieces: the CDATA marks were removed a character at a time.
        "broken-chains.xml": repeated(b"&amp;almp;&amGp;\0<?xml version=\"1.0\"?><![CDATA[&amp;amp;]]>&am", 91000),
        "broken-chains-title.xml": b"<?xml version=\"1.0\"?><rss><channel><title>"
        + repeated(b"&amp;amp;almp;&amGp;\0<![CDATA[amp;]]>amp;", 90000)
        + b"</title><item><title>x</title></item></channel></rss>",
    },
}


def main():
    folder = sys.argv[1]
    for target, inputs in INPUTS.items():
        os.makedirs(os.path.join(folder, target), exist_ok=True)
        for name, data in inputs.items():
            with open(os.path.join(folder, target, name), "wb") as out:
                out.write(data)


if __name__ == "__main__":
    main()
