#pragma once

#include "db/Recordset.h"
#include "servers/PickerServices.h"

#include <QDialog>
#include <QString>

class ReportList;

// The code picker: lists the rows of a dictionary recordset and lets the user
// take one with Enter, Space or a double-click (Esc leaves without a choice).
//
// A caller creates one instance per use: it sets Nts (positioned on the first
// row to offer) and NtName, calls GetItems2, places the window, exec()s it and
// reads OK and the chosen row's ItemName / ItemCode / inputCode / AliasId.
class frmCode : public QDialog, public CodeChoice
{
    Q_OBJECT
public:
    explicit frmCode(QWidget* parent = nullptr);
    ~frmCode() override;

    // Input code, name, code and the hidden extra value of each row.
    ReportList* lvListView = nullptr;

    // The rows to offer. GetItems2 reads from the current row to the end and
    // leaves it there; a picker whose caller set nothing offers an empty set.
    Recordset Nts;
    // The dictionary: "DOCTORS", "MISE", "DEPTNAME", … compared in upper
    // case; a name no dictionary has shows the 2nd to 4th field by position.
    QString NtName;
    // The chosen row: ItemName, ItemCode, inputCode and AliasId of CodeChoice.
    // Kept for callers; the picker never reads or writes it.
    QString ItemDesc;
    // The number of rows the caller offers; the picker does not read it.
    qint64 nCount = 0;
    // True once the user chose a row.
    bool OK = false;

    // Refills the list from Nts by NtName. A row that cannot be shown (a
    // missing field, a Null) stops the filling with a message; the rows
    // added so far stay and the window can still be shown.
    void GetItems2();

private:
    void listKeyDown(int& keyCode, int shift);
};
