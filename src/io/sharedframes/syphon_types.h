/*
 * Compile-time checks that the descriptor structs from the library header have the sizes and field
 * offsets this program expects. A mismatch stops the build instead of misreading memory at run
 * time.
 */
#pragma once

// The Shared Frames library's descriptors, as the loader binds them. The layouts are part of
// the library's stable interface; the asserts keep this program and the header in step.

#include <tavorin/shared_frames.h>

#include <cstddef>

namespace tavorin {

// All the offsets below assume 8-byte pointers, so a 32-bit build fails here.
static_assert(sizeof(void*) == 8, "the descriptors are laid out for 64-bit pointers");

// Two 4-byte fields (version and size) are followed by seven 8-byte function pointers: 8 + 7 × 8 =
// 64.
static_assert(sizeof(TsfServerClass) == 64);
static_assert(offsetof(TsfServerClass, abi_version) == 0);
static_assert(offsetof(TsfServerClass, struct_size) == 4);
static_assert(offsetof(TsfServerClass, create) == 8);
static_assert(offsetof(TsfServerClass, publish) == 16);
static_assert(offsetof(TsfServerClass, set_name) == 24);
static_assert(offsetof(TsfServerClass, name) == 32);
static_assert(offsetof(TsfServerClass, client_count) == 40);
static_assert(offsetof(TsfServerClass, description) == 48);
static_assert(offsetof(TsfServerClass, stop) == 56);

// The same 8-byte header plus four function pointers: 8 + 4 × 8 = 40.
static_assert(sizeof(TsfClientClass) == 40);
static_assert(offsetof(TsfClientClass, create) == 8);
static_assert(offsetof(TsfClientClass, read_frame) == 16);
static_assert(offsetof(TsfClientClass, is_server_alive) == 24);
static_assert(offsetof(TsfClientClass, stop) == 32);

// The header plus two function pointers: 8 + 2 × 8 = 24.
static_assert(sizeof(TsfServerDirectoryClass) == 24);
static_assert(offsetof(TsfServerDirectoryClass, list_servers) == 8);
static_assert(offsetof(TsfServerDirectoryClass, value) == 16);

static_assert(sizeof(TsfDescriptionEntry) == 320);
// An 8-byte header followed by room for eight 320-byte entries, 2568 bytes in all.
static_assert(sizeof(TsfServerDescription) == 8 + 8 * 320);
static_assert(offsetof(TsfServerDescription, entries) == 8);

// An 8-byte pixel pointer, 4-byte width and height, then stride and frame number at 8-byte
// offsets, making 32 bytes.
static_assert(sizeof(TsfFrame) == 32);
static_assert(offsetof(TsfFrame, pixels) == 0);
static_assert(offsetof(TsfFrame, width) == 8);
static_assert(offsetof(TsfFrame, height) == 12);
static_assert(offsetof(TsfFrame, stride) == 16);
static_assert(offsetof(TsfFrame, frame_number) == 24);

}  // namespace tavorin
