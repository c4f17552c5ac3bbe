#pragma once

// Lets the C library keep the memory a large lookup frees for the next one,
// instead of handing it back to the system and faulting it in again: a
// pinyin keystroke that finds thousands of entries frees a few megabytes,
// and the next keystroke wants them again. Called once at start, before the
// program allocates much. The program's peak stays what it was.
void keepFreedMemoryForReuse();

// Hands the memory freed so far back to the system, in every arena: for a
// one-off job (the first start's building of the store) whose memory the
// program will not want again.
void releaseFreedMemory();
