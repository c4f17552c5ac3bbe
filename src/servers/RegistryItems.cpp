/*
 * Registers eight item server classes, from PriceLists to TempleRules, in the order listed.
 * registerAllServers calls it as one of its groups, and a new item class needs its header and one
 * line here.
 */
#include "servers/CreateObject.h"
#include "servers/RegistryGroups.h"

#include "servers/ChargeTemplates.h"
#include "servers/ClinicItem.h"
#include "servers/ClinicVsCharges.h"
#include "servers/PhamBrug.h"
#include "servers/PhamStock.h"
#include "servers/PriceLists.h"

void registerItemServers()
{
    registerServerClass<PriceLists>();
    registerServerClass<PhamStock>();
    registerServerClass<ClinicItem>();
    registerServerClass<ClinicVsCharges>();
    registerServerClass<PhamBrug>();
    registerServerClass<TempletMaster>();
    registerServerClass<TempletDetail>();
    registerServerClass<TempleRules>();
}
