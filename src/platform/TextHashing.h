#pragma once

// Makes Qt's hash tables hash with its fixed-seed functions instead of its
// per-process random seed. Called once at start, before any hash table is
// made. See TextHashing.cpp for why.
void useFixedSeedHashing();
