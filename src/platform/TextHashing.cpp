#include "platform/TextHashing.h"

#include <QHashFunctions>

// With a random seed, Qt 6.4 hashes a key with its AES routine wherever the
// processor has one. On processors with AVX-512 that routine's path for keys
// under 16 bytes (a field name, a route, a frequency, a department code: most
// of the program's keys) loads the key with a 256-bit instruction, runs
// legacy SSE instructions after it and returns without clearing the upper
// register halves: the hash itself costs over 100 ns, and the SSE code that
// follows it (Qt's and ours) runs slower until something clears them. A long
// stay's order sheet, which looks up two texts a line, took a third longer.
// The seed guards a hash table against keys chosen to collide; this program
// listens on no network, and its tables' keys come from its own code, the
// hospital's database and the workstation's settings.
void useFixedSeedHashing()
{
    QHashSeed::setDeterministicGlobalSeed();
}
