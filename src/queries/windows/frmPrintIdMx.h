#pragma once

#include "printing/FrmPrintPre.h"

#include <QString>

// The fee print-out window: the shared preview's pages, menus and toolbar,
// showing one of the two fee documents it builds itself from its document
// parameters: "病人明细费用" (the itemised fee list of one patient or of every
// patient of the ward) or "病人分类统计" (one patient's totals per fee
// class). It builds when it loads and again after a paper set-up.
class frmPrintIdMx : public FrmPrintPre
{
    Q_OBJECT
public:
    explicit frmPrintIdMx(QWidget* parent = nullptr);

    // ---- document parameters (G_form and P_ls_qbzdbz are the preview's) ----
    QString Ls_PatientId;
    qint16 Ls_VisitId = 0;
    QString Ls_ItemClass;     // "全部": no class filter
    QString Ls_Name;
    QString P_Ls_StartDate;   // "YYYY-MM-DD 00:00:00"
    QString P_Ls_EndDate;     // "YYYY-MM-DD 23:59:59"

    // Draws the document G_form names on the print surface, replacing what
    // it held; any other G_form draws nothing. A failure is reported and
    // leaves what was drawn, the document not ended.
    void BuildDocument();
    // The itemised list found no fee in its days: the nurse was told, and
    // there is no page to show.
    bool nothingToPrint() const { return nothingToPrint_; }

protected:
    void buildOwnDocument() override;

private:
    void buildClassTotals(class InpBillDetails& server);
    // Whether any patient had fees in the days.
    bool buildItemised(class InpBillDetails& server);

    bool built_ = false;
    bool nothingToPrint_ = false;
};
