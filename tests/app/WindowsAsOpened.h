#pragma once

#include "core/Dictionaries.h"
#include "core/SysParams.h"
#include "orders/windows/frmChgPatCond.h"
#include "orders/windows/frmOrdersList.h"

#include <QLineEdit>

// Windows that their openers fill before they show, made as those do.

// The patient condition dialog opens on a loaded patient, whose doctor it
// shows; an empty doctor box would keep the focus (a doctor must be given).
inline QWidget* conditionDialogOfAPatient()
{
    auto* dialog = new frmChgPatCond;
    dialog->txtDoctor->setText(QStringLiteral("张医生"));
    return dialog;
}

// The order list's titles choose the login department before it shows.
inline QWidget* ordersListAsItsTitlesOpenIt()
{
    auto* list = new frmOrdersList;
    list->selectDeptItem(gLaunch.DeptCode + QLatin1Char('|') + GetDeptName(gLaunch.DeptCode));
    return list;
}
