#pragma once

// Clears the upper halves of the processor's vector registers (vzeroupper)
// where it has AVX; does nothing elsewhere. See VectorRegisters.cpp for why
// and where it is called.
void clearVectorUpperHalves();
