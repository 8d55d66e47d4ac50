/*
 * Tavorin Shared Frames: BGRA frames shared between processes of one user.
 *
 * A server publishes frames under a name; a client attaches to one server and reads its
 * newest frame; the server directory lists the live servers of the user. The library is
 * loaded at run time: look up the three descriptor symbols below with dlsym() and call
 * through their function pointers. The protocol is described in docs/shared-frames.md.
 *
 * Stable C ABI. Every descriptor starts with `abi_version` and `struct_size`; later versions
 * only append function pointers, so a caller checks `struct_size` before using a member it
 * did not know about.
 */
#ifndef TAVORIN_SHARED_FRAMES_H
#define TAVORIN_SHARED_FRAMES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TSF_ABI_VERSION 1

/* Names of the exported symbols, for dlsym(). */
#define TSF_SERVER_SYMBOL "TavorinSharedFramesServer"
#define TSF_CLIENT_SYMBOL "TavorinSharedFramesClient"
#define TSF_DIRECTORY_SYMBOL "TavorinSharedFramesServerDirectory"
#define TSF_UUID_KEY_SYMBOL "TavorinSharedFramesServerDescriptionUUIDKey"
#define TSF_NAME_KEY_SYMBOL "TavorinSharedFramesServerDescriptionNameKey"
#define TSF_APP_NAME_KEY_SYMBOL "TavorinSharedFramesServerDescriptionAppNameKey"

/* Return codes. */
#define TSF_OK 0
#define TSF_NO_NEW_FRAME 1  /* nothing newer than the frame returned last */
#define TSF_ERROR (-1)      /* see the error text */
#define TSF_SERVER_GONE (-2) /* the server stopped or its process died */

/* Largest frame side in pixels, and the longest text (name, application name) in bytes,
 * without its terminating NUL. Longer texts are cut at a UTF-8 character boundary. */
#define TSF_MAX_FRAME_SIDE 16384
#define TSF_MAX_TEXT 255

/* A server description: a small dictionary of texts. The keys of the unique id, the name
 * and the application name are the three exported key constants; the others are
 * "width" and "height" (of the newest frame, "0" before the first), "clients" (the number
 * of attached clients) and "pid" (the server's process). */
#define TSF_DESCRIPTION_MAX_ENTRIES 8
#define TSF_KEY_CAPACITY 64
#define TSF_VALUE_CAPACITY (TSF_MAX_TEXT + 1)

typedef struct TsfDescriptionEntry {
    char key[TSF_KEY_CAPACITY];
    char value[TSF_VALUE_CAPACITY];
} TsfDescriptionEntry;

typedef struct TsfServerDescription {
    uint32_t entry_count;
    uint32_t reserved;
    TsfDescriptionEntry entries[TSF_DESCRIPTION_MAX_ENTRIES];
} TsfServerDescription;

/* A frame read by a client: `pixels` holds `height` rows of `stride` bytes, top row first,
 * each pixel B, G, R, A. The pixels belong to the client and stay valid until its next read
 * or its stop. */
typedef struct TsfFrame {
    const uint8_t* pixels;
    uint32_t width;
    uint32_t height;
    uint32_t stride;
    uint32_t reserved;
    uint64_t frame_number; /* counts the server's frames from 1 */
} TsfFrame;

typedef struct TsfServer TsfServer;
typedef struct TsfClient TsfClient;

/* Called on a thread of the client's own each time the server publishes a frame (frames
 * published in quick succession may be announced once). It must return quickly; it may
 * call read_frame on its client. */
typedef void (*TsfNewFrameCallback)(void* context);

/* Error texts are written into `error` (NUL-terminated, cut to `error_size`); `error` may
 * be NULL. An object is used by one thread at a time unless a member says otherwise. */

typedef struct TsfServerClass {
    uint32_t abi_version;
    uint32_t struct_size;
    /* Announces a server in the directory. `app_name` may be NULL (the process name). */
    TsfServer* (*create)(const char* name, const char* app_name, char* error,
                         size_t error_size);
    /* Publishes one frame; the pixels are copied, `stride` is the distance between rows in
     * bytes (at least width * 4). Never waits for clients. */
    int (*publish)(TsfServer* server, const void* bgra, uint32_t width, uint32_t height,
                   uint32_t stride, char* error, size_t error_size);
    /* Renames the server; attached clients stay attached. */
    int (*set_name)(TsfServer* server, const char* name, char* error, size_t error_size);
    /* The current name, copied into `out`. */
    void (*name)(const TsfServer* server, char* out, size_t out_size);
    /* Number of attached clients whose process is alive. Safe from any thread. */
    int (*client_count)(TsfServer* server);
    /* This server's own description. Safe from any thread. */
    void (*description)(const TsfServer* server, TsfServerDescription* out);
    /* Withdraws the server from the directory, frees its memory and the object. */
    void (*stop)(TsfServer* server);
} TsfServerClass;

typedef struct TsfClientClass {
    uint32_t abi_version;
    uint32_t struct_size;
    /* Attaches to the server with the description's unique id. `callback` may be NULL (then
     * the caller polls read_frame). */
    TsfClient* (*create)(const TsfServerDescription* server, TsfNewFrameCallback callback,
                         void* context, char* error, size_t error_size);
    /* Copies the newest frame when it is newer than the last one returned: TSF_OK and
     * `frame` filled; TSF_NO_NEW_FRAME (frame untouched); TSF_SERVER_GONE; TSF_ERROR when
     * the server's memory does not hold a valid frame. */
    int (*read_frame)(TsfClient* client, TsfFrame* frame, char* error, size_t error_size);
    /* 1 while the server's process holds the server, else 0. */
    int (*is_server_alive)(TsfClient* client);
    /* Detaches and frees the object; waits for a running callback to return. */
    void (*stop)(TsfClient* client);
} TsfClientClass;

typedef struct TsfServerDirectoryClass {
    uint32_t abi_version;
    uint32_t struct_size;
    /* Fills up to `capacity` descriptions of the user's live servers, in the order of their
     * unique ids, and returns how many live servers there are (possibly more than
     * `capacity`), or TSF_ERROR. Servers whose process died are removed on the way. */
    int (*list_servers)(TsfServerDescription* out, int capacity, char* error,
                        size_t error_size);
    /* The value under `key`, or NULL. */
    const char* (*value)(const TsfServerDescription* description, const char* key);
} TsfServerDirectoryClass;

/* The exported descriptors and key constants (also reachable with dlsym() under the
 * names above). Each key constant's text equals its own symbol name. */
#if defined(__GNUC__)
#define TSF_API __attribute__((visibility("default")))
#else
#define TSF_API
#endif
extern TSF_API const TsfServerClass TavorinSharedFramesServer;
extern TSF_API const TsfClientClass TavorinSharedFramesClient;
extern TSF_API const TsfServerDirectoryClass TavorinSharedFramesServerDirectory;
extern TSF_API const char* const TavorinSharedFramesServerDescriptionUUIDKey;
extern TSF_API const char* const TavorinSharedFramesServerDescriptionNameKey;
extern TSF_API const char* const TavorinSharedFramesServerDescriptionAppNameKey;

#ifdef __cplusplus
}
#endif

#endif /* TAVORIN_SHARED_FRAMES_H */
