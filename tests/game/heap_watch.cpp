// SPDX-License-Identifier: GPL-2.0-or-later
#include "heap_watch.h"

#include <link.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

bool watching = false;
thread_local bool watched_thread = false;
long counted = 0;

// Code ranges of the media libraries (and, under ASan, of its runtime,
// whose frames stand between a malloc and its caller). Found once per
// watch, before counting starts: dl_iterate_phdr does not allocate.
struct Range { uintptr_t from, to; };
const int MAX_RANGES = 64;
Range media_code[MAX_RANGES];
int media_ranges = 0;
Range runtime_code[MAX_RANGES];
int runtime_ranges = 0;

int note_object(struct dl_phdr_info* info, size_t, void*)
{
    if (!info->dlpi_name) return 0;
    const char* slash = strrchr(info->dlpi_name, '/');
    const char* base = slash ? slash + 1 : info->dlpi_name;
    const bool media = strstr(base, "libSDL") == base;
    const bool runtime = strstr(base, "libasan") == base;
    if (!media && !runtime) return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X)) continue;
        const Range r = {info->dlpi_addr + ph.p_vaddr, info->dlpi_addr + ph.p_vaddr + ph.p_memsz};
        if (media && media_ranges < MAX_RANGES) media_code[media_ranges++] = r;
        if (runtime && runtime_ranges < MAX_RANGES) runtime_code[runtime_ranges++] = r;
    }
    return 0;
}

bool in(const Range* ranges, int n, const void* pc)
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(pc);
    for (int i = 0; i < n; ++i)
        if (a >= ranges[i].from && a < ranges[i].to) return true;
    return false;
}

void count_call(const void* caller)
{
    if (watching && watched_thread && !in(media_code, media_ranges, caller)) ++counted;
}

}  // namespace

void heap_watch_start()
{
    media_ranges = runtime_ranges = 0;
    dl_iterate_phdr(note_object, nullptr);
    counted = 0;
    watched_thread = true;
    watching = true;
}

long heap_watch_stop()
{
    watching = false;
    watched_thread = false;
    return counted;
}

// --- seeing every allocation -----------------------------------------------

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime brings its own allocator and reports every malloc
// and new to a hook; the allocation's recorded stack names its caller. The
// runtime's own interface; the compiler ships no header for the hooks.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                          void (*free_hook)(const volatile void*));
extern "C" size_t __asan_get_alloc_stack(void* addr, void** trace, size_t size, int* thread_id);

namespace {
void on_malloc(const volatile void* p, size_t)
{
    if (!watching || !watched_thread) return;
    void* trace[8];
    int thread_id;
    const size_t n = __asan_get_alloc_stack(const_cast<void*>(p), trace, 8, &thread_id);
    // The first frame outside the runtime is the code that asked.
    const void* caller = nullptr;
    for (size_t i = 0; i < n && !caller; ++i)
        if (!in(runtime_code, runtime_ranges, trace[i])) caller = trace[i];
    count_call(caller);
}
void on_free(const volatile void*) {}
const bool hooked = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
}  // namespace

bool heap_watch_available() { return hooked; }

#elif !defined(__SANITIZE_THREAD__)
// The C allocator's entry points, wrapped; operator new below goes through
// them, so a game's new is seen with operator new as its caller.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* malloc(size_t n)
{
    count_call(__builtin_return_address(0));
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size)
{
    count_call(__builtin_return_address(0));
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n)
{
    count_call(__builtin_return_address(0));
    return __libc_realloc(p, n);
}
}

bool heap_watch_available() { return true; }
#else
bool heap_watch_available() { return false; }
#endif

// These new and delete are a matched pair built on malloc and free, which
// the compiler cannot see when it checks the pairing.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n)
{
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
