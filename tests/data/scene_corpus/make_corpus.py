#!/usr/bin/env python3
"""Writes the corrupt scene-file corpus from engine/ccb/FORMAT.md alone (a second,
independent writer of the format). Each file is named after the fault it carries;
expected.txt maps it to a piece of the reader's reason."""
import struct, os

def u8(v): return struct.pack('<B', v)
def u16(v): return struct.pack('<H', v)
def u32(v): return struct.pack('<I', v)
def i32(v): return struct.pack('<i', v)
def f32(v): return struct.pack('<f', v)

def header(version=1, magic=b'CSBI'): return magic + u16(version) + u16(0)
def strings(*ss):
    out = u32(len(ss))
    for s in ss:
        b = s.encode()
        out += u32(len(b)) + b
    return out
def node(cls, props=b'', nprops=0, timelines=b'', ntimelines=0, children=b'', nchildren=0, member=0, target=0):
    return u32(cls) + u32(member) + u8(target) + u32(nprops) + props + u32(ntimelines) + timelines + u32(nchildren) + children

# strings: 0 "", 1 "Node", 2 "position", 3 "entry", 4 "Nope"
S = strings('', 'Node', 'position', 'entry', 'Nope')
seqs = u32(1) + u32(3) + f32(1.0) + i32(-1)
valid = header() + S + seqs + i32(0) + node(1)

files = {}
files['bad_magic.ccbi'] = (header(magic=b'CCBI') + S + seqs + i32(-1) + node(1), 'bad magic')
files['wrong_version.ccbi'] = (header(version=2) + S + seqs + i32(-1) + node(1), 'unsupported version 2')
files['empty.ccbi'] = (b'', 'file ends early')
files['truncated_header.ccbi'] = (valid[:6], 'file ends early')
files['truncated_node.ccbi'] = (valid[:-3], 'file ends early')
files['string_index_out_of_range.ccbi'] = (header() + S + seqs + i32(-1) + node(9), 'string index 9 out of range')
files['unknown_node_class.ccbi'] = (header() + S + seqs + i32(-1) + node(4), 'unknown node class "Nope"')
files['absurd_string_count.ccbi'] = (header() + u32(0x7fffffff), 'too many strings')
files['absurd_child_count.ccbi'] = (header() + S + seqs + i32(-1) + u32(1) + u32(0) + u8(0) + u32(0) + u32(0) + u32(0xfffffff0), 'too many children')
files['absurd_keyframe_count.ccbi'] = (header() + S + seqs + i32(-1) + u32(1) + u32(0) + u8(0) + u32(0)
    + u32(1) + u32(0) + u32(2) + u8(1) + u32(0x40000000), 'too many keyframes')
files['string_longer_than_file.ccbi'] = (header() + u32(1) + u32(1000) + b'abc', 'string longer than the bytes left')
files['chained_sequence_out_of_range.ccbi'] = (header() + S + u32(1) + u32(3) + f32(1.0) + i32(5) + i32(-1) + node(1), 'chained sequence 5 out of range')
files['autoplay_out_of_range.ccbi'] = (header() + S + seqs + i32(3) + node(1), 'autoplay sequence 3 out of range')
files['not_finite_duration.ccbi'] = (header() + S + u32(1) + u32(3) + struct.pack('<I', 0x7fc00000) + i32(-1) + i32(-1) + node(1), 'not finite')
files['unknown_value_type.ccbi'] = (header() + S + seqs + i32(-1) + node(1, u32(2) + u8(99) + f32(0), 1), 'unknown value type 99')
files['bad_bool.ccbi'] = (header() + S + seqs + i32(-1) + node(1, u32(2) + u8(6) + u8(7), 1), 'bad boolean 7')
files['bad_corner.ccbi'] = (header() + S + seqs + i32(-1) + node(1, u32(2) + u8(1) + f32(1) + f32(2) + u8(9) + u8(0), 1), 'bad corner 9')
def kf(t, x): return f32(t) + u8(1) + f32(2.0) + f32(x) + f32(0) + u8(0) + u8(0)
files['keyframes_out_of_order.ccbi'] = (header() + S + seqs + i32(-1)
    + node(1, b'', 0, u32(0) + u32(2) + u8(1) + u32(2) + kf(0.5, 1) + kf(0.2, 2), 1), 'keyframe time out of order')
files['keyframe_past_end.ccbi'] = (header() + S + seqs + i32(-1)
    + node(1, b'', 0, u32(0) + u32(2) + u8(1) + u32(1) + kf(3.0, 1), 1), 'past the sequence')
files['timeline_sequence_out_of_range.ccbi'] = (header() + S + seqs + i32(-1)
    + node(1, b'', 0, u32(4) + u32(2) + u8(1) + u32(1) + kf(0, 1), 1), 'timeline sequence 4 out of range')
deep = node(1)
for _ in range(70):
    deep = node(1, children=deep, nchildren=1)
files['nested_too_deep.ccbi'] = (header() + S + seqs + i32(-1) + deep, 'nested deeper than 64')
files['trailing_bytes.ccbi'] = (valid + b'\0\0', '2 bytes after the root node')

# Menus: strings 0 "", 1 "Menu", 2 "MenuItemSprite", 3 "callback", 4 "onTap",
# 5 "normalSpriteFrame", 6 "missing.png", 7 "MenuItemLabel", 8 "LayerGradient", 9 "vector"
M = strings('', 'Menu', 'MenuItemSprite', 'callback', 'onTap', 'normalSpriteFrame', 'missing.png',
    'MenuItemLabel', 'LayerGradient', 'vector')
noseqs = u32(0) + i32(-1)
def menu(item): return node(1, children=item, nchildren=1)
files['menu_item_bad_callback_target.ccbi'] = (header() + M + noseqs
    + menu(node(7, u32(3) + u8(14) + u32(4) + u8(5) + u32(2), 1)), 'bad callback target 5')
files['gradient_vector_not_finite.ccbi'] = (header() + M + noseqs
    + node(8, u32(9) + u8(3) + struct.pack('<I', 0x7f800000) + f32(0), 1), 'not finite')
# Well-formed files the reader alone refuses: an image item without its image, or with
# one that cannot be loaded.
files['menu_item_without_image.ccbi'] = (header() + M + noseqs + menu(node(2)),
    'MenuItemSprite without a normalSpriteFrame')
files['menu_item_missing_image.ccbi'] = (header() + M + noseqs
    + menu(node(2, u32(5) + u8(9) + u32(0) + u32(6), 1)), 'cannot load image "missing.png"')

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, 'expected.txt'), 'w') as expected:
    for name, (data, reason) in sorted(files.items()):
        with open(os.path.join(here, name), 'wb') as f:
            f.write(data)
        expected.write(f'{name}\t{reason}\n')
with open(os.path.join(here, 'valid_minimal.ccbi.ok'), 'wb') as f:
    f.write(valid)
