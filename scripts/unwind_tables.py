#!/usr/bin/env python3
"""Fails on a built program whose unwind table shadows a function.

    scripts/unwind_tables.py DIR_OR_FILE...

The unwinder finds a function's frame description by a binary search over the sorted table of
`.eh_frame_hdr`. A zero-length entry at the address of a real one (as some linkers write for a
function's cold part) can be the one the search lands on; the exception thrown from there finds
no handler and the program calls std::terminate. Every ELF file below the given folders is read
(CMake's own probes excepted); each shadowed entry is listed and the exit status is 1.
"""
import os
import struct
import sys
from bisect import bisect_right

# DWARF pointer encodings: the low nibble is the format, the high one what it is relative to.
FORMATS = {0x00: "<Q", 0x02: "<H", 0x03: "<I", 0x04: "<Q", 0x0A: "<h", 0x0B: "<i", 0x0C: "<q"}
PCREL, DATAREL = 0x10, 0x30


class Elf:
    def __init__(self, data):
        self.data = data
        shoff, = struct.unpack_from("<Q", data, 0x28)
        entsize, count, names = struct.unpack_from("<HHH", data, 0x3A)
        headers = [struct.unpack_from("<IIQQQQ", data, shoff + i * entsize) for i in range(count)]
        strtab = headers[names][4]
        self.sections = {}
        for name, _, _, addr, offset, size in headers:
            end = data.index(b"\0", strtab + name)
            self.sections[data[strtab + name:end].decode()] = (addr, offset, size)

    def read(self, section, address, fmt):
        addr, offset, _ = self.sections[section]
        return struct.unpack_from(fmt, self.data, offset + address - addr)[0]


def uleb(data, pos):
    value = shift = 0
    while True:
        byte = data[pos]
        pos += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, pos


def pointer(elf, section, address, encoding, datarel_base=0):
    fmt = FORMATS[encoding & 0x0F]
    value = elf.read(section, address, fmt)
    if encoding & 0x70 == PCREL:
        value += address
    elif encoding & 0x70 == DATAREL:
        value += datarel_base
    return value & 0xFFFFFFFFFFFFFFFF, address + struct.calcsize(fmt)


def fde_encoding(elf, cie_address, cache):
    """The pointer encoding that a CIE gives its frame descriptions ('R' of its augmentation)."""
    if cie_address in cache:
        return cache[cie_address]
    addr, offset, _ = elf.sections[".eh_frame"]
    data, pos = elf.data, offset + cie_address - addr + 8
    version = data[pos]
    end = data.index(b"\0", pos + 1)
    augmentation = data[pos + 1:end].decode()
    pos = end + 1
    _, pos = uleb(data, pos)  # code alignment
    _, pos = uleb(data, pos)  # data alignment (signed; only skipped)
    if version == 1:
        pos += 1
    else:
        _, pos = uleb(data, pos)
    encoding = 0x00
    if augmentation.startswith("z"):
        _, pos = uleb(data, pos)
        for letter in augmentation[1:]:
            if letter == "R":
                encoding = data[pos]
                pos += 1
            elif letter == "L":
                pos += 1
            elif letter == "P":
                personality = data[pos]
                pos += 1 + struct.calcsize(FORMATS[personality & 0x0F])
    cache[cie_address] = encoding
    return encoding


def table(elf):
    """(start, length) of every entry of the search table."""
    hdr_addr, hdr_offset, _ = elf.sections[".eh_frame_hdr"]
    version, frame_enc, count_enc, table_enc = elf.data[hdr_offset:hdr_offset + 4]
    if version != 1 or table_enc == 0xFF:
        return []
    _, pos = pointer(elf, ".eh_frame_hdr", hdr_addr + 4, frame_enc)
    count, pos = pointer(elf, ".eh_frame_hdr", pos, count_enc)
    cies, entries = {}, []
    for _ in range(count):
        start, pos = pointer(elf, ".eh_frame_hdr", pos, table_enc, hdr_addr)
        fde, pos = pointer(elf, ".eh_frame_hdr", pos, table_enc, hdr_addr)
        cie_offset = elf.read(".eh_frame", fde + 4, "<I")
        encoding = fde_encoding(elf, fde + 4 - cie_offset, cies)
        _, after_start = pointer(elf, ".eh_frame", fde + 8, encoding)
        length, _ = pointer(elf, ".eh_frame", after_start, encoding & 0x0F)
        entries.append((start, length))
    return entries


def shadowed(entries):
    """Addresses of zero-length entries that fall inside a real function's range."""
    real = sorted((start, start + length) for start, length in entries if length)
    starts = [start for start, _ in real]
    found = []
    for start, length in entries:
        if length:
            continue
        index = bisect_right(starts, start) - 1
        if index >= 0 and real[index][0] <= start < real[index][1]:
            found.append(start)
    return found


def elf_files(paths):
    for path in paths:
        if os.path.isfile(path):
            yield path
            continue
        for folder, subfolders, names in os.walk(path):
            subfolders[:] = [name for name in subfolders if name != "CMakeFiles"]
            for name in names:
                file = os.path.join(folder, name)
                if os.path.isfile(file) and not os.path.islink(file):
                    with open(file, "rb") as handle:
                        if handle.read(4) == b"\x7fELF":
                            yield file


def main(paths):
    failed = False
    for file in elf_files(paths):
        with open(file, "rb") as handle:
            elf = Elf(handle.read())
        if ".eh_frame_hdr" not in elf.sections or elf.data[4] != 2:
            continue
        for address in sorted(set(shadowed(table(elf)))):
            print(f"{file}: a zero-length unwind entry at {address:#x} shadows the function there")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1:]))
