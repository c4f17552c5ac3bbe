#pragma once

#include <QString>
#include <QStringList>

// The fee-list procedures of the embedded store: the in-patient lookup by id
// (InpAdm.dbo.Up_GetPatWithId), the class sums (ordadm.dbo.up_totalPatDay)
// and the four item-line forms (ordadm.dbo.up_totalPatDaydetail, …Chk, …New,
// …NewChk). Their first argument is one text holding the quoted ids
// ('A','B'); each id is read out and bound as a value of its own.
void registerFeeListProcedures();

// The ids of a quoted id list ('A','B', '' for a quote inside an id), in
// order, each once. Raises AppError 5 when the text is not such a list.
QStringList splitQuotedIdList(const QString& list);
