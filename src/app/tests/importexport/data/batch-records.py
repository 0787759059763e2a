#!/usr/bin/env python3
"""Writes batch-records.inc beside this script: the stored bytes of the image
export's options record (version 3 and the older versions 1 and 2) and of its
text and picture overlays, each built field by field from the record's
layout below, independently of the program's own writer.

Scalars are little-endian at their width; a text is 0xFFFFFFFF, the count of
its UTF-16 code units and the code units; a list of numbers is its count and
the numbers. Run it again after a change to a layout: python3 batch-records.py
"""
import os
import struct

# (field, kind, default) in stored order.
TEXT_OVERLAY = [
    ("Flags", "u32", 0), ("BoxAlign", "u32", 2050),
    ("Padding", "f32x4", (0, 0, 0, 0)), ("Margin", "f32x4", (0, 0, 0, 0)),
    ("BackColor", "u32", 0xFFFFFFFF), ("BackAlpha", "u8", 255), ("TextAlpha", "u8", 255),
    ("Left", "f32", 0), ("Top", "f32", 0), ("Width", "f32", 0), ("Height", "f32", 0),
    ("TextAlign", "u32", 2050), ("FontName", "str", "Tahoma"), ("FontSize", "f32", 12.0),
    ("TextColor", "u32", 0), ("Style", "u32", 0), ("Weight", "u32", 0), ("Text", "str", ""),
    ("Reserved", "i32", 0),   # from version 2
    ("Rotation", "i32", 0),   # from version 3
]
TEXT_FROM_VERSION = {"Reserved": 2, "Rotation": 3}

IMAGE_OVERLAY = [
    ("Kind", "i32", 0), ("Flags", "u32", 1), ("Align", "u32", 2050),
    ("Left", "f32", 0), ("Top", "f32", 0), ("Width", "f32", 0), ("Height", "f32", 0),
    ("Margin", "f32x4", (0, 0, 0, 0)), ("Alpha", "u8", 255), ("File", "str", ""),
    ("QrText", "str", ""), ("QrSize", "f32", 0), ("QrBlock", "u32", 0),
]

RECORD_HEAD = [
    ("Unit", "i32", 1), ("Resolution", "f32", 72.0), ("ResolutionPerCm", "i32", 0),
    ("SortPreset", "str", ""), ("Format", "i32", 1), ("Quality", "i32", 85), ("Profile", "i32", 1),
    ("ProfileName", "str", ""), ("ResizeMode", "i32", 0), ("ResizeFlags", "u32", 1),
    ("Width", "f32", 800), ("Height", "f32", 600), ("Reserved1", "i32", 4),
    ("SharpenRadius", "f64", 0.5), ("SharpenAmount", "u8", 100), ("SharpenThreshold", "u8", 2),
    ("Rotation", "f64", 0), ("MetadataFlags", "u32", 32), ("MetadataGroups", "u32list", ()),
    ("Reserved2", "u32list", ()), ("Flags", "u32", 401), ("FolderTemplate", "str", "{p0}"),
    ("NameTemplate", "str", "{n}"), ("Reserved3", "str", ""), ("DuplicateMode", "i32", 0),
    ("SequenceStart", "i32", 1), ("SequenceDigits", "i32", 1), ("CanvasMode", "i32", 2),
    ("CanvasFlags", "u32", 0), ("CanvasWidth", "f32", 800), ("CanvasHeight", "f32", 800),
    ("CanvasMargins", "f32x4", (50, 50, 50, 50)), ("CanvasAlign", "u32", 2050),
    ("ImageLeft", "f32", 0), ("ImageTop", "f32", 0), ("CanvasColor", "u32", 0x1E1E1E),
    ("CanvasBitmapFile", "str", ""), ("CanvasBitmapMode", "i32", 0), ("BorderFlags", "u32", 0),
    ("BorderWidth", "f32", 1.0), ("BorderColor", "u32", 0), ("BorderBitmapFile", "str", ""),
    ("ShadowOn", "i32", 0), ("ShadowSize", "f32", 10), ("ShadowSoftness", "i32", 5),
    ("ShadowAlpha", "i32", 75), ("ShadowColor", "u32", 0), ("ShadowAlign", "u32", 4100),
]
# Then the text overlays, the picture overlays, these, and the effect queue.
RECORD_TAIL = [("Reserved4", "u32", 0), ("Reserved5", "u32", 0), ("CustomMetadata", "str", "")]
RECORD_FROM_VERSION = {"CustomMetadata": 2}
EFFECTS_FROM_VERSION = 3


def text(value):
    units = value.encode("utf-16-le")
    return struct.pack("<II", 0xFFFFFFFF, len(units) // 2) + units


def scalar(kind, value):
    if kind == "str":
        return text(value)
    if kind == "u32list":
        return struct.pack("<I", len(value)) + b"".join(struct.pack("<I", v) for v in value)
    if kind == "f32x4":
        return b"".join(struct.pack("<f", v) for v in value)
    return struct.pack({"i32": "<i", "u32": "<I", "f32": "<f", "f64": "<d", "u8": "<B", "u16": "<H"}[kind], value)


def fields(layout, values, version, from_version):
    out = b""
    for name, kind, default in layout:
        if version < from_version.get(name, 0):
            continue
        out += scalar(kind, values.get(name, default))
    return out


def text_overlay(version=3, **values):
    return struct.pack("<H", version) + fields(TEXT_OVERLAY, values, version, TEXT_FROM_VERSION)


def image_overlay(version=1, **values):
    return struct.pack("<H", version) + fields(IMAGE_OVERLAY, values, version, {})


def empty_effects():
    # The queue's record: version 1, its GUID, its name and no effects.
    return struct.pack("<H", 1) + text("") + text("") + struct.pack("<I", 0)


def record(version=3, texts=(), images=(), **values):
    out = struct.pack("<H", version) + fields(RECORD_HEAD, values, version, {})
    out += struct.pack("<I", len(texts)) + b"".join(texts)
    out += struct.pack("<I", len(images)) + b"".join(images)
    out += fields(RECORD_TAIL, values, version, RECORD_FROM_VERSION)
    if version >= EFFECTS_FROM_VERSION:
        out += empty_effects()
    return out


def offset_of(layout, name):
    """The offset of a field in a default record, after its version word."""
    offset = 2
    for field, kind, default in layout:
        if field == name:
            return offset
        offset += len(scalar(kind, default))
    raise KeyError(name)


def array(name, data, comment):
    lines = [f"// {comment}", f"const unsigned char {name}[] = {{"]
    for i in range(0, len(data), 16):
        lines.append("    " + ", ".join(f"0x{b:02X}" for b in data[i:i + 16]) + ",")
    lines.append("};")
    return "\n".join(lines)


def main():
    head = offset_of(RECORD_HEAD, "ShadowAlign") + 4
    parts = [
        "// Written by batch-records.py beside it; do not edit by hand.",
        array("kBatchDefaultRecord", record(), "A fresh options record."),
        array("kBatchDefaultTextOverlay", text_overlay(), "A fresh text overlay."),
        array("kBatchDefaultImageOverlay", image_overlay(), "A fresh picture overlay."),
        array("kBatchRecordVersion1",
              record(1, texts=[text_overlay(1, Text="Ann", FontSize=20.0)], images=[image_overlay(File="logo.png")],
                     Unit=20, Resolution=300.0, SortPreset="by date", Width=4.5, NameTemplate="{n}-web",
                     Reserved5=0x01020304),
              "Version 1: inches at 300 per inch, one text overlay of version 1 and one picture overlay,"
              " no custom metadata and no effects."),
        array("kBatchRecordVersion2",
              record(2, texts=[text_overlay(2, Text="Bo", Reserved=5)], CustomMetadata="-XMP:Title={n}",
                     Reserved4=7, MetadataGroups=(3, 9)),
              "Version 2: custom metadata, one text overlay of version 2, no effects."),
        array("kBatchTextOverlayVersion1", text_overlay(1, Text="old", FontName="Serif", Padding=(1, 2, 3, 4)),
              "A text overlay of version 1, without Reserved and Rotation."),
        "// Offsets of the list counts in kBatchDefaultRecord.",
        f"constexpr unsigned kBatchMetadataGroupsOffset = {offset_of(RECORD_HEAD, 'MetadataGroups')};",
        f"constexpr unsigned kBatchReserved2Offset = {offset_of(RECORD_HEAD, 'Reserved2')};",
        f"constexpr unsigned kBatchTextOverlaysOffset = {head};",
        f"constexpr unsigned kBatchImageOverlaysOffset = {head + 4};",
        f"constexpr unsigned kBatchEffectCountOffset = {len(record()) - 4};",
    ]
    target = os.path.join(os.path.dirname(os.path.abspath(__file__)), "batch-records.inc")
    with open(target, "w", encoding="ascii") as f:
        f.write("\n".join(parts) + "\n")


if __name__ == "__main__":
    main()
