#pragma once

// The stand-in NDI runtime's own C functions, through which tests see what it received and
// configure what it answers. Senders are numbered in creation order from 0 since the last
// NDIStandin_reset(); destroyed senders stay listed.

#include <cstddef>
#include <cstdint>

struct NDIStandinSenderState {
    bool clockVideo;
    bool clockAudio;
    bool isAlive;
    std::int64_t frameCount;
};

struct NDIStandinFrameInfo {
    std::int32_t width;
    std::int32_t height;
    std::uint32_t fourCC;
    std::int32_t frameRateN;
    std::int32_t frameRateD;
    float pictureAspectRatio;
    std::int32_t frameFormatType;
    std::int32_t lineStrideInBytes;
    std::int64_t timecode;
    std::int64_t timestamp;
    bool hasMetadata;
    std::size_t pixelBytes;  // lineStrideInBytes × height, or 0 without pixel data
};

struct NDIStandinFinderCounts {
    std::int32_t created;
    std::int32_t alive;
    bool lastShowLocalSources;
    bool lastHadGroups;
    bool lastHadExtraIps;
};

struct NDIStandinRuntimeCounts {
    std::int32_t initializeCalls;
    std::int32_t destroyCalls;
};

struct NDIStandinReceiveCounts {
    std::int32_t receiversAlive;
    std::int32_t framesOut;  // handed out by a capture and not freed yet
    // Frames freed twice, through another receiver or after their receiver was destroyed, and
    // frames still out when their receiver was destroyed.
    std::int32_t misuses;
};

extern "C" {

// Forgets all senders, finders, sources and counts (but not receivers or the frames they
// handed out); the connection count goes back to 0.
void NDIStandin_reset();
std::int32_t NDIStandin_senderCount();
// Copies of the sender's name and groups, or null (no such sender, no groups). Release them
// with NDIStandin_freeText.
char* NDIStandin_senderName(std::int32_t index);
char* NDIStandin_senderGroups(std::int32_t index);
void NDIStandin_freeText(char* text);
bool NDIStandin_senderState(std::int32_t index, NDIStandinSenderState* state);
// False when the sender has sent no frame yet.
bool NDIStandin_lastFrame(std::int32_t index, NDIStandinFrameInfo* info);
// Copies up to `capacity` bytes of the last frame's pixels; returns how many were copied.
std::size_t NDIStandin_lastFramePixels(std::int32_t index, std::uint8_t* buffer,
                                       std::size_t capacity);
// The newest frame of the newest sender of that name that shares its frames through
// NDI_STANDIN_SHARED_DIR, from any process: its description, the sender's frame count (0 before
// its first frame, -1 when there is no such sender) and up to `capacity` bytes of its pixels;
// returns how many were copied.
std::size_t NDIStandin_sharedLastFrame(const char* senderName, NDIStandinFrameInfo* info,
                                       std::int64_t* frameCount, std::uint8_t* buffer,
                                       std::size_t capacity);
// The receiver count every sender reports.
void NDIStandin_setConnections(std::int32_t connections);
// Whether senders keep a copy of each frame's pixels (they do after a reset). Without the copy,
// a program sending large frames at full rate pays only for its own work.
void NDIStandin_setKeepsPixels(bool keepsPixels);
// The sources every finder lists from its next query on; `names[i]` may be null.
void NDIStandin_setSources(const char* const* names, const char* const* addresses,
                           std::uint32_t count);
NDIStandinFinderCounts NDIStandin_finderCounts();
NDIStandinRuntimeCounts NDIStandin_runtimeCounts();
// Receivers and their frames since the library was loaded; misuses since the last reset.
NDIStandinReceiveCounts NDIStandin_receiveCounts();
}
