/*
 * Registers six lookup server classes, the three Local…NameInput classes among them.
 * registerAllServers calls this group before the item, picker and patient groups.
 */
#include "servers/CreateObject.h"
#include "servers/RegistryGroups.h"

#include "servers/ChargePriceSchedule.h"
#include "servers/GetPhonetic.h"
#include "servers/LocalClinicNameInput.h"
#include "servers/LocalPhamNameInput.h"
#include "servers/LocalPriceNameInput.h"
#include "servers/PhamInfo.h"

void registerLookupServers()
{
    registerServerClass<LocalPriceNameInput>();
    registerServerClass<LocalPhamNameInput>();
    registerServerClass<LocalClinicNameInput>();
    registerServerClass<GetPhonetic>();
    registerServerClass<ChargePriceSchedule>();
    registerServerClass<PhamInfo>();
}
