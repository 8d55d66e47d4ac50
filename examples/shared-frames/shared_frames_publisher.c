/* Publishes a moving grey ramp as the server "Example Ramp" for five seconds. */
#include <tavorin/shared_frames.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

enum { WIDTH = 640, HEIGHT = 360, FRAMES = 150 };

static void draw(uint8_t* pixels, int frame) {
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            uint8_t* pixel = pixels + ((size_t)y * WIDTH + (size_t)x) * 4;
            const uint8_t grey = (uint8_t)((x + frame * 4) % 256);
            pixel[0] = grey; /* blue */
            pixel[1] = grey; /* green */
            pixel[2] = grey; /* red */
            pixel[3] = 255;  /* alpha */
        }
    }
}

int main(void) {
    const TsfServerClass* server_class = &TavorinSharedFramesServer;
    char error[256];
    TsfServer* server = server_class->create("Example Ramp", "shared-frames-example", error,
                                             sizeof error);
    if (server == NULL) {
        fprintf(stderr, "cannot create the server: %s\n", error);
        return 1;
    }
    uint8_t* pixels = malloc((size_t)WIDTH * HEIGHT * 4);
    if (pixels == NULL) {
        server_class->stop(server);
        return 1;
    }
    const struct timespec frame_time = {0, 33366667}; /* 29.97 frames a second */
    for (int frame = 0; frame < FRAMES; ++frame) {
        draw(pixels, frame);
        if (server_class->publish(server, pixels, WIDTH, HEIGHT, WIDTH * 4, error,
                                  sizeof error) != TSF_OK) {
            fprintf(stderr, "cannot publish: %s\n", error);
            break;
        }
        if (frame % 30 == 0) {
            printf("frame %d, %d client(s)\n", frame, server_class->client_count(server));
        }
        nanosleep(&frame_time, NULL);
    }
    free(pixels);
    server_class->stop(server);
    return 0;
}
