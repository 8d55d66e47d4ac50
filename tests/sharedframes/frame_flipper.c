/* Publishes two solid colours in turn, as fast as it can, until it is killed: the publisher
 * of the torn-frame test. Usage: shared_frames_flipper NAME SIDE */
#include <tavorin/shared_frames.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void fill(uint32_t* pixels, size_t count, uint32_t colour) {
    for (size_t i = 0; i < count; ++i) {
        pixels[i] = colour;
    }
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s NAME SIDE\n", argv[0]);
        return 2;
    }
    const uint32_t side = (uint32_t)atoi(argv[2]);
    const size_t count = (size_t)side * side;
    uint32_t* colours[2] = {malloc(count * 4), malloc(count * 4)};
    if (side == 0 || colours[0] == NULL || colours[1] == NULL) {
        return 2;
    }
    fill(colours[0], count, 0xff0000ffu); /* blue: bytes FF 00 00 FF */
    fill(colours[1], count, 0xff00ffffu); /* cyan: bytes FF FF 00 FF */
    char error[256];
    TsfServer* server = TavorinSharedFramesServer.create(argv[1], "Flipper", error, sizeof error);
    if (server == NULL) {
        fprintf(stderr, "%s\n", error);
        return 1;
    }
    for (unsigned long frame = 0;; ++frame) {
        if (TavorinSharedFramesServer.publish(server, colours[frame % 2], side, side, side * 4,
                                              error, sizeof error) != TSF_OK) {
            fprintf(stderr, "%s\n", error);
            return 1;
        }
    }
}
