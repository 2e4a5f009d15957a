// SPDX-License-Identifier: GPL-2.0-or-later
// Raw pixel access for the front-end screens, whose per-pixel effects would
// cost a slow machine its frame rate as one-pixel blits. Callers lock the
// surface around a batch of reads or writes.
#pragma once
#include <SDL.h>

#include <cstring>

inline Uint32 read_pixel(const SDL_Surface* s, int x, int y)
{
    const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
    switch (s->format->BytesPerPixel) {
    case 1: return *p;
    case 2: { Uint16 v; std::memcpy(&v, p, 2); return v; }
    case 3:
        if (SDL_BYTEORDER == SDL_BIG_ENDIAN) return (Uint32(p[0]) << 16) | (Uint32(p[1]) << 8) | p[2];
        return Uint32(p[0]) | (Uint32(p[1]) << 8) | (Uint32(p[2]) << 16);
    default: { Uint32 v; std::memcpy(&v, p, 4); return v; }
    }
}

inline void write_pixel(SDL_Surface* s, int x, int y, Uint32 v)
{
    Uint8* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
    switch (s->format->BytesPerPixel) {
    case 1: *p = static_cast<Uint8>(v); break;
    case 2: { Uint16 w = static_cast<Uint16>(v); std::memcpy(p, &w, 2); break; }
    case 3:
        if (SDL_BYTEORDER == SDL_BIG_ENDIAN) {
            p[0] = static_cast<Uint8>(v >> 16); p[1] = static_cast<Uint8>(v >> 8); p[2] = static_cast<Uint8>(v);
        } else {
            p[0] = static_cast<Uint8>(v); p[1] = static_cast<Uint8>(v >> 8); p[2] = static_cast<Uint8>(v >> 16);
        }
        break;
    default: std::memcpy(p, &v, 4); break;
    }
}

// Locks a surface for the lifetime of the guard when SDL requires it.
// ok is false if the lock failed; then nothing may be touched.
struct SurfaceLock {
    SDL_Surface* surface;
    bool locked;
    bool ok;
    explicit SurfaceLock(SDL_Surface* s) : surface(s), locked(false), ok(s != nullptr)
    {
        if (ok && SDL_MUSTLOCK(s)) {
            locked = SDL_LockSurface(s) == 0;
            ok = locked;
        }
    }
    ~SurfaceLock()
    {
        if (locked) SDL_UnlockSurface(surface);
    }
    SurfaceLock(const SurfaceLock&) = delete;
    SurfaceLock& operator=(const SurfaceLock&) = delete;
};
