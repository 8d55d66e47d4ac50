/* Lists the live servers, attaches to the first one (or the one named on the command line)
 * and prints the size and first pixel of the frames it receives for three seconds. */
#include <tavorin/shared_frames.h>

#include <stdio.h>
#include <string.h>
#include <time.h>

enum { MAX_SERVERS = 32 };

int main(int argc, char** argv) {
    const TsfServerDirectoryClass* directory = &TavorinSharedFramesServerDirectory;
    const TsfClientClass* client_class = &TavorinSharedFramesClient;
    const char* uuid_key = TavorinSharedFramesServerDescriptionUUIDKey;
    const char* name_key = TavorinSharedFramesServerDescriptionNameKey;
    const char* app_key = TavorinSharedFramesServerDescriptionAppNameKey;

    TsfServerDescription servers[MAX_SERVERS];
    char error[256];
    const int count = directory->list_servers(servers, MAX_SERVERS, error, sizeof error);
    if (count < 0) {
        fprintf(stderr, "cannot list servers: %s\n", error);
        return 1;
    }
    const TsfServerDescription* chosen = NULL;
    for (int i = 0; i < count && i < MAX_SERVERS; ++i) {
        const char* name = directory->value(&servers[i], name_key);
        printf("%s  %s  (%s)\n", directory->value(&servers[i], uuid_key), name,
               directory->value(&servers[i], app_key));
        if (chosen == NULL && (argc < 2 || strcmp(name, argv[1]) == 0)) {
            chosen = &servers[i];
        }
    }
    if (chosen == NULL) {
        fprintf(stderr, "no server to read\n");
        return 2;
    }
    TsfClient* client = client_class->create(chosen, NULL, NULL, error, sizeof error);
    if (client == NULL) {
        fprintf(stderr, "cannot attach: %s\n", error);
        return 1;
    }
    const struct timespec poll_time = {0, 10000000};
    for (int tick = 0; tick < 300; ++tick) {
        TsfFrame frame;
        const int status = client_class->read_frame(client, &frame, error, sizeof error);
        if (status == TSF_OK) {
            printf("frame %llu: %ux%u, first pixel B=%u G=%u R=%u A=%u\n",
                   (unsigned long long)frame.frame_number, frame.width, frame.height,
                   frame.pixels[0], frame.pixels[1], frame.pixels[2], frame.pixels[3]);
        } else if (status == TSF_SERVER_GONE) {
            printf("the server has stopped\n");
            break;
        } else if (status == TSF_ERROR) {
            fprintf(stderr, "cannot read: %s\n", error);
            break;
        }
        nanosleep(&poll_time, NULL);
    }
    client_class->stop(client);
    return 0;
}
