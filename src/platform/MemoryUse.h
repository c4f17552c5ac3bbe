#pragma once

// Lets the C library keep the memory a large lookup frees for the next one,
// instead of handing it back to the system and faulting it in again: a
// pinyin keystroke that finds thousands of entries frees a few megabytes,
// and the next keystroke wants them again. Called once at start, before the
// program allocates much. The program's peak stays what it was.
void keepFreedMemoryForReuse();
