#pragma once

#include <cstddef>

// Lets the C library keep the memory a large lookup frees for the next one,
// instead of handing it back to the system and faulting it in again: a
// pinyin keystroke that finds thousands of entries frees a few megabytes,
// and the next keystroke wants them again. Called once at start, before the
// program allocates much. The program's peak stays what it was.
void keepFreedMemoryForReuse();

// Maps the heap's first megabytes on a thread of its own while the start
// builds its window: every page a process touches for the first time costs
// it a fault, and the rows, cells and page cache of a window's first load
// would otherwise pay them all at the nurse's wait. The block is taken from
// the main heap and freed there once touched, so the first load's
// allocations land on mapped pages. Call once, after
// keepFreedMemoryForReuse() (which keeps the block out of a mapping of its
// own, and keeps the freed pages in the heap).
void mapHeapAhead();

// True while that thread still holds its block.
bool heapMappingAhead();

// Before the heap, that thread reads the program's hot code in: the
// functions a start and the first calls of a nurse's paths run, which the
// link lays out as one range (cmake/HotCode.cmake). A code page met for the
// first time costs the call that meets it a fault; read ahead, the first
// call finds it mapped. Reads one byte of every page that holds a byte of
// [first, last) (the bounds need not fall on pages; a range that ends where
// it starts, or before, is none) and gives the number of pages read.
std::size_t readPagesAhead(const void* first, const void* last);

// After the hot code, that thread maps the program's own writable data
// (its statics, those set at start and those left zero) as a write would:
// a static's page written first by a nurse's first call costs that call a
// fault, as a fresh heap page does. The part the program's relocation made
// read-only is left alone. Gives the bytes mapped so, 0 where the kernel
// cannot.
std::size_t writeStaticDataAhead();

// Hands the memory freed so far back to the system, in every arena: for a
// one-off job (the first start's building of the store) whose memory the
// program will not want again.
void releaseFreedMemory();
