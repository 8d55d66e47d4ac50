// Preloaded into a program (LD_PRELOAD) to count its frame-sized memory requests: every
// allocation of at least 1 MiB through malloc, calloc, realloc or the aligned allocators,
// counted per second since the program started. At exit the counts are written, one line
// "SECOND COUNT" per second that had any, to the file named by
// TAVORIN_ALLOCATION_COUNTS (nothing is written without it).

#define _GNU_SOURCE
#include <errno.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* pointer, size_t size);
extern void* __libc_memalign(size_t alignment, size_t size);
extern void __libc_free(void* pointer);

enum { kLargeBytes = 1 << 20, kSeconds = 3600 };

static atomic_long countsBySecond[kSeconds];
static struct timespec startedAt;

static void count(size_t size) {
    if (size < kLargeBytes) {
        return;
    }
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long second = (long)(now.tv_sec - startedAt.tv_sec);
    if (second >= 0 && second < kSeconds) {
        atomic_fetch_add_explicit(&countsBySecond[second], 1, memory_order_relaxed);
    }
}

__attribute__((constructor)) static void start(void) {
    clock_gettime(CLOCK_MONOTONIC, &startedAt);
}

__attribute__((destructor)) static void report(void) {
    const char* path = getenv("TAVORIN_ALLOCATION_COUNTS");
    FILE* file = path ? fopen(path, "w") : NULL;
    if (!file) {
        return;
    }
    for (long second = 0; second < kSeconds; ++second) {
        const long n = atomic_load(&countsBySecond[second]);
        if (n > 0) {
            fprintf(file, "%ld %ld\n", second, n);
        }
    }
    fclose(file);
}

void* malloc(size_t size) {
    count(size);
    return __libc_malloc(size);
}

void* calloc(size_t items, size_t size) {
    count(items * size);
    return __libc_calloc(items, size);
}

void* realloc(void* pointer, size_t size) {
    count(size);
    return __libc_realloc(pointer, size);
}

void free(void* pointer) {
    __libc_free(pointer);
}

void* memalign(size_t alignment, size_t size) {
    count(size);
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
    count(size);
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** result, size_t alignment, size_t size) {
    count(size);
    void* pointer = __libc_memalign(alignment, size);
    if (!pointer) {
        return ENOMEM;
    }
    *result = pointer;
    return 0;
}
