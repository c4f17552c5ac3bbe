/*
 * Ties each of the three query window classes to its window id with the window registry.
 */
#include "queries/windows/QueriesWindows.h"

#include "core/WindowRegistry.h"
#include "queries/windows/frmQryMoneyDep.h"
#include "queries/windows/frmbrfbcx.h"

void registerQueriesWindows()
{
    registerWindowClass<frmbrfbcxNew>(WindowId::frmbrfbcxNew);
    registerWindowClass<frmbrfbcx>(WindowId::frmbrfbcx);
    registerWindowClass<frmQryMoneyDep>(WindowId::frmQryMoneyDep);
}
