#pragma once

// Registers the pharmacy subsystem's windows (drug stock, dispensed
// prescriptions, critical values, the antibacterial register, clinical
// prescriptions) with the window registry; the composition root calls it once.
void registerPharmacyWindows();
