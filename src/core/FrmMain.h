#pragma once

#include "core/WindowRegistry.h"

#include <QMainWindow>

class QAction;
class QMenu;

// The main menu that start-up shows on an empty command line: one menu from
// which the nurse opens the function windows one after another, and the
// settings dialog. The function windows open as top-level windows of their
// own, so each can be moved and closed on its own.
class FrmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit FrmMain(QWidget* parent = nullptr);
    ~FrmMain() override;

    // The one window start-up shows; created on first use, deleted when closed.
    static FrmMain* sharedInstance();

    QMenu* menuNurse = nullptr;
    QAction* mnuOrderPrint = nullptr;
    QAction* MnuDayPrint1 = nullptr;
    QAction* MnuPatChargeQuery = nullptr;
    QAction* mnu1 = nullptr;
    QAction* mnuDoctor = nullptr;
    QAction* mnuPrescPrint = nullptr;
    QAction* mnu2 = nullptr;
    QAction* numMiseList = nullptr;
    QAction* mnuSysSet = nullptr;

    // Windows the menu does not offer, kept for callers that want them: a new
    // drug stock query, a new charge-sheet template window (modal) and a new
    // charge sheet.
    void openQueryStock();
    void openChargeSheetTemplates();
    void openChargeSheet();

    // Enables each item whose window exists in this build; runs again each
    // time the menu opens, so windows registered later are picked up.
    void refreshMenuItems();

    // The title: the program's name and the hospital's, once start-up has
    // read it.
    void showHospital();

private:
    void showShared(WindowId id);
    void showNew(WindowId id, bool modal = false);
    void showFeeList();
    void showSettings();
};
