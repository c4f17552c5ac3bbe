/*
 * Looks up a ward patient through the order server under the wait pointer. The server is created
 * per call.
 */
#include "pharmacy/WardPatient.h"

#include "core/SharedRecords.h"
#include "platform/UiServices.h"
#include "servers/CreateObject.h"
#include "servers/OrdersAssistant.h"

std::optional<LoadedPatient> findWardPatient(PatientBy by, const QString& text, const QString& handler)
{
    WaitCursor wait;
    // If the server cannot be created, this raises using the caller's handler name, and no lookup
    // is made.
    std::unique_ptr<OrdersAssistant> assistant = createOrRaise<OrdersAssistant>(handler);
    std::optional<LoadedPatient> found = by == PatientBy::Bed
                                             ? patientByBed(*assistant, gSysParam.Ward_Code, text)
                                             : patientById(*assistant, text);
    if (!found && by == PatientBy::Bed) {
        // The pointer is restored before the box, so the nurse sees the message with the normal
        // pointer. An unknown id returns empty without any message.
        wait.restore();
        MsgBox(QStringLiteral("空床,请重新输入床号"), vbCritical, QStringLiteral("错误"));
    }
    return found;
}
