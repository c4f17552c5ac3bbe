#include "servers/CreateObject.h"

#include "servers/OrdersAssistant.h"
#include "servers/OrdersRule.h"
#include "servers/SQLExcute.h"

// The one place where stand-in classes join the name registry.
void registerAllServers()
{
    registerServerClass<SQLExcute>();
    registerServerClass<OrdersAssistant>();
    registerServerClass<OrdersRule>();
}

// Stored procedures of the embedded store, written in C++, are registered
// here under their qualified names (registerProcedure of the data layer).
void registerAllProcedures()
{
}
