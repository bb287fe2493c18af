#pragma once
// Private heaps: each heap tracks its blocks, so destroying it frees them all at once.
// A heap created with HEAP_NO_SERIALIZE takes no lock; its user serialises access.
#include "platform/base/Types.h"

constexpr DWORD HEAP_NO_SERIALIZE = 0x00000001u;
constexpr DWORD HEAP_GENERATE_EXCEPTIONS = 0x00000004u;
constexpr DWORD HEAP_ZERO_MEMORY = 0x00000008u;

// maximumSize 0: growable; otherwise the blocks' total may not exceed it
// (ERROR_NOT_ENOUGH_MEMORY). The initial size is a hint. Null with the last error on failure.
HANDLE HeapCreate(DWORD options, SIZE_T initialSize, SIZE_T maximumSize);
// Frees every block of the heap and the heap itself; the handle is then dead.
BOOL HeapDestroy(HANDLE heap);
// A block of bytes (HEAP_ZERO_MEMORY: zero-filled), aligned for any type; null on failure
// (ERROR_INVALID_HANDLE for a null heap, ERROR_NOT_ENOUGH_MEMORY).
LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
// Returns a block to its heap; a null block is accepted and does nothing.
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID block);
// The size asked for the block; (SIZE_T)-1 on failure.
SIZE_T HeapSize(HANDLE heap, DWORD flags, LPCVOID block);
