#pragma once
// Layout of one buffer record of a list of audio buffers as the sound system
// hands them over: channel count, data size in bytes, data pointer. Records
// follow each other at a caller-given stride.

#include <cstddef>
#include <cstdint>

struct Puffereintrag {
  std::uint32_t kanaele;  // interleaved channels in this buffer
  std::uint32_t bytes;    // size of the data in bytes
  void* daten;            // 32-bit float samples, may be null
};

static_assert(offsetof(Puffereintrag, kanaele) == 0);
static_assert(offsetof(Puffereintrag, bytes) == 4);
static_assert(offsetof(Puffereintrag, daten) == 8);
static_assert(sizeof(Puffereintrag) == 16);
