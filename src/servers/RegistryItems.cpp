#include "servers/CreateObject.h"
#include "servers/RegistryGroups.h"

void registerItemServers()
{
}
