// The child's allocator behind one lock of ours, so the test can freeze it: a thread takes the
// lock and keeps it, as a thread stopped inside malloc would. Anything that allocates afterwards
// waits forever. glibc's own entry points do the work; sanitizer builds keep their allocator.

#include "held_allocator.h"

#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

bool HoldAllocatorForever() { return false; }

#else

#include <cstddef>

extern "C" {
void* __libc_malloc(size_t size);
void __libc_free(void* p);
void* __libc_calloc(size_t n, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {
pthread_mutex_t g_allocatorLock = PTHREAD_MUTEX_INITIALIZER;
sem_t g_held;

struct Locked {
    Locked() { pthread_mutex_lock(&g_allocatorLock); }
    ~Locked() { pthread_mutex_unlock(&g_allocatorLock); }
};

// Runs on the holder thread: takes the lock, tells the main thread, and never lets go.
void* holdForever(void*) {
    pthread_mutex_lock(&g_allocatorLock);
    sem_post(&g_held);
    for (;;) pause();
    return nullptr;
}
}  // namespace

extern "C" {
void* malloc(size_t size) {
    Locked lock;
    return __libc_malloc(size);
}
void free(void* p) {
    Locked lock;
    __libc_free(p);
}
void* calloc(size_t n, size_t size) {
    Locked lock;
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t size) {
    Locked lock;
    return __libc_realloc(p, size);
}
void* memalign(size_t alignment, size_t size) {
    Locked lock;
    return __libc_memalign(alignment, size);
}
}

bool HoldAllocatorForever() {
    sem_init(&g_held, 0, 0);
    pthread_t thread;
    if (pthread_create(&thread, nullptr, holdForever, nullptr) != 0) return false;
    while (sem_wait(&g_held) != 0) {
    }
    return true;
}

#endif
