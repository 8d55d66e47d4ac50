#pragma once

namespace tavorin {

// Tunes the process's allocator for a long show; called first thing in main, once.
//
// Frames of 4 MB and more (pictures, composites) get memory of their own from the system and
// give it back when freed. Otherwise the allocator raises that bound as frames are freed and
// keeps them in per-thread pools, and the resident size of a long play creeps up by hundreds of
// megabytes that nothing uses.
//
// The smaller blocks of the many threads that handle frames stay in per-thread pools, which
// keep what a busy moment needed: a few stalled seconds leave megabytes resident for good. A
// thread of its own gives the free part of every pool back to the system every few seconds.
void giveFrameMemoryBackWhenFreed();

}  // namespace tavorin
