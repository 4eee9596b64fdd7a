#!/usr/bin/env python3
"""Writes python_zip_bank.npz: a small glyph bank laid out as numpy's savez_compressed writes it
(Python's zipfile with deflate and forced ZIP64 local headers), without needing numpy."""
import struct
import zipfile


def npy(descr, shape, data):
    shape_text = "(" + ", ".join(str(n) for n in shape) + ("," if len(shape) == 1 else "") + ")"
    header = "{'descr': '%s', 'fortran_order': False, 'shape': %s, }" % (descr, shape_text)
    header += " " * ((64 - (10 + len(header) + 1) % 64) % 64) + "\n"
    return b"\x93NUMPY\x01\x00" + struct.pack("<H", len(header)) + header.encode() + data


glyphs = npy("|u1", (2, 3, 4), bytes(range(24)))
labels = npy("<U1", (2,), "7/".encode("utf-32-le"))
ratios = npy("<f8", (2,), struct.pack("<2d", 0.5, 1.25))

with zipfile.ZipFile("python_zip_bank.npz", "w", compression=zipfile.ZIP_DEFLATED) as archive:
    for name, data in (("glyphs", glyphs), ("labels", labels), ("ratios", ratios)):
        info = zipfile.ZipInfo(name + ".npy", date_time=(1980, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        with archive.open(info, "w", force_zip64=True) as member:
            member.write(data)
