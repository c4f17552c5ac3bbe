#pragma once

#include "charges/windows/frmMbXz.h"
#include "charges/windows/frmOrderCosts.h"
#include "charges/windows/frmsetsheet.h"
#include "core/Dictionaries.h"
#include "core/FrmMain.h"
#include "core/PinyinChoiceDialog.h"
#include "core/SysParams.h"
#include "core/frmCode.h"
#include "core/frmPhamStock.h"
#include "core/frmSpec.h"
#include "core/frmSysSet.h"
#include "order_print/windows/FrmDayPrint.h"
#include "order_print/windows/FrmOrderPrint.h"
#include "order_print/windows/frmPrintOrder.h"
#include "orders/windows/frmChgPatCond.h"
#include "orders/windows/frmOrder.h"
#include "orders/windows/frmOrdersList.h"
#include "orders/windows/frmStopTime.h"
#include "pharmacy/windows/frmPhamKJ.h"
#include "pharmacy/windows/frmPhamOrderList.h"
#include "pharmacy/windows/frmPrescPrint.h"
#include "pharmacy/windows/frmQueryStock.h"
#include "pharmacy/windows/frmSetClinicPresc.h"
#include "pharmacy/windows/frmWJZSD.h"
#include "printing/FrmPrintPre.h"
#include "printing/frmPrintPage.h"
#include "queries/windows/frmBrMxFyPrint.h"
#include "queries/windows/frmQryMoneyDep.h"
#include "queries/windows/frmbrfbcx.h"
#include "template_import/windows/FrmMiseDaoRu.h"
#include "template_import/windows/frmMiseUpdate.h"
#include "templates/windows/frmMiseAdd.h"
#include "templates/windows/frmMiseList.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>

#include <functional>
#include <vector>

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

// How a window comes: on its own (start-up's titles, the main menu), or
// over the window that opens it (a dialog, a picker).
enum class Opens { Alone, OverItsOpener };

struct WindowCase
{
    const char* name;
    std::function<QWidget*()> open;
    Opens opens = Opens::Alone;
};

template <class T>
WindowCase windowCase(const char* name, Opens opens = Opens::Alone)
{
    return {name, [] { return new T; }, opens};
}

// The charge-template window's header boxes take the focus while a template
// is being written; browsing, they hand it to the item grid.
inline QWidget* chargeTemplatesBeingWritten()
{
    auto* window = new frmsetsheet;
    window->mnuAddLab->trigger();
    return window;
}

// The template order editor asks for the order's class before its content.
inline QWidget* templateEditorWithAClass()
{
    auto* editor = new frmMiseAdd;
    editor->CmbClass->setCurrentIndex(0);
    return editor;
}

// A typed pinyin that two entries share asks which is meant.
inline QWidget* pinyinChoiceOfTwo()
{
    using PinyinLookup::Entry;
    return new PinyinChoiceDialog(QStringLiteral("选择"),
                                  std::make_shared<const std::vector<Entry>>(std::vector<Entry>{
                                      {QStringLiteral("01"), QStringLiteral("青霉素"), QStringLiteral("QMS"), {}},
                                      {QStringLiteral("02"), QStringLiteral("青霉素钠"), QStringLiteral("QMSN"), {}}}));
}

// Every window and dialog a nurse opens, by its class.
inline const std::vector<WindowCase>& everyWindow()
{
    static const std::vector<WindowCase> windows = {
        windowCase<FrmMain>("FrmMain"),
        windowCase<FrmPrintPre>("FrmPrintPre", Opens::OverItsOpener),
        windowCase<frmSysSet>("frmSysSet", Opens::OverItsOpener),
        windowCase<frmCode>("frmCode", Opens::OverItsOpener),
        windowCase<frmSpec>("frmSpec", Opens::OverItsOpener),
        windowCase<frmPhamStock>("frmPhamStock", Opens::OverItsOpener),
        windowCase<frmOrdersList>("frmOrdersList"),
        windowCase<frmOrder>("frmOrder", Opens::OverItsOpener),
        windowCase<frmStopTime>("frmStopTime", Opens::OverItsOpener),
        {"frmChgPatCond", conditionDialogOfAPatient, Opens::OverItsOpener},
        windowCase<frmPrintPage>("frmPrintPage", Opens::OverItsOpener),
        windowCase<frmPrintOrder>("frmPrintOrder"),
        windowCase<FrmOrderPrint>("FrmOrderPrint"),
        windowCase<FrmDayPrint>("FrmDayPrint"),
        windowCase<frmOrderCosts>("frmOrderCosts"),
        {"frmsetsheet", chargeTemplatesBeingWritten},
        windowCase<frmMbXz>("frmMbXz", Opens::OverItsOpener),
        windowCase<frmMiseList>("frmMiseList"),
        {"frmMiseAdd", templateEditorWithAClass, Opens::OverItsOpener},
        windowCase<FrmMiseDaoRu>("FrmMiseDaoRu"),
        windowCase<frmMiseUpdate>("frmMiseUpdate", Opens::OverItsOpener),
        windowCase<frmbrfbcxNew>("frmbrfbcxNew"),
        windowCase<frmbrfbcx>("frmbrfbcx"),
        windowCase<frmBrMxFyPrint>("frmBrMxFyPrint", Opens::OverItsOpener),
        windowCase<frmQryMoneyDep>("frmQryMoneyDep"),
        windowCase<frmPrescPrint>("frmPrescPrint"),
        windowCase<frmQueryStock>("frmQueryStock"),
        windowCase<frmWJZSD>("frmWJZSD"),
        windowCase<frmPhamKJ>("frmPhamKJ"),
        windowCase<frmPhamOrderList>("frmPhamOrderList", Opens::OverItsOpener),
        windowCase<frmSetClinicPresc>("frmSetClinicPresc"),
        {"PinyinChoiceDialog", pinyinChoiceOfTwo, Opens::OverItsOpener},
    };
    return windows;
}
