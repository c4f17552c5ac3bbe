/*
 * Drives the change-patient-condition dialog the way a nurse would: it opens the window, types a
 * bed number or patient id, leaves each box with Tab or Enter, and then checks the shown fields,
 * the focus and the stored row. Message boxes and code pickers the dialog would show are caught by
 * the recorders `ui` and `pickers`, so tests assert on them instead of waiting on modal windows.
 * Saved values are read back through `stored()` from the demo store. `ServerTestHooks` make one
 * named server fail to be created, and every case resets them so the next case starts with all
 * servers available.
 */
#include "core/PinyinInput.h"
#include "core/SharedRecords.h"
#include "orders/windows/frmChgPatCond.h"
#include "platform/AppPaths.h"
#include "platform/UiServices.h"
#include "platform/VbValue.h"
#include "servers/PickerServices.h"

#include "PatientConditionStore.h"
#include "support/KeyPresses.h"
#include "support/MouseClicks.h"
#include "support/MessageBoxes.h"
#include "support/Utf8.h"
#include "support/DialogChecks.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fixture that fixes the ward, the department and the age clock to the demo's, and owns the dialog
// under test together with the recorders that capture its messages and pickers.
class ChgPatCondTest : public PatientConditionStore
{
protected:
    // The base class sets up first, so the store exists before the globals point the dialog at the
    // demo ward and its first department.
    void SetUp() override
    {
        PatientConditionStore::SetUp();
        // With this ward and department, bed "01" and id "P0001" resolve to a patient of this
        // department, while "P0003" belongs to another one.
        gSysParam.Ward_Code = Demo::WardCode;
        gLaunch.DeptCode = Demo::Dept1;
        // Ages are computed against the demo's date, not today's, so a shown age such as "65岁"
        // stays stable from run to run.
        setAgeClockForTests([] { return demoNow().date(); });
    }
    void TearDown() override
    {
        // The dialog is destroyed first, while the age clock hook and the store it may still use
        // are in place; the hook is then cleared so later tests use the real date.
        dialog.reset();
        setAgeClockForTests({});
        PatientConditionStore::TearDown();
    }

    // Loads the window as the nurse opens it and makes it the active window,
    // so focus moves reach it as the user makes them.
    void open()
    {
        // Assigning a new dialog destroys the one from an earlier case of the same test, so each
        // loop iteration starts from a freshly loaded window.
        dialog = std::make_unique<frmChgPatCond>();
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        QElapsedTimer t;
        t.start();
        // Events are processed for at most 5 seconds until the window becomes active. Without
        // activation, setFocus and Tab presses would not reach its boxes, and the assertion below
        // stops the test instead.
        while (!dialog->isActiveWindow() && t.elapsed() < 5000)
            QApplication::processEvents();
        ASSERT_TRUE(dialog->isActiveWindow());
        // The bed box is where the nurse starts; tests then move on from here.
        dialog->mskBedNo->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }

    void focus(QWidget* w)
    {
        w->setFocus(Qt::TabFocusReason);
        // Processing events lets the focus change, and any check that runs when the previous box
        // is left, finish before the test goes on.
        QApplication::processEvents();
    }

    // Types text over a box as the nurse does and leaves it with Tab for
    // next, unless the box's check keeps her there.
    void enter(QLineEdit* box, const QString& text, QWidget* next)
    {
        // The text replaces the box's content without moving focus, so no check runs until the Tab
        // below.
        typeIntoBox(box, text);
        pressKey(box, Qt::Key_Tab);
        QApplication::processEvents();
        // When the box's check refuses the text, focus stays put and no target is checked.
        // Otherwise focus must land exactly on `next`, which also checks the tab order.
        if (QApplication::focusWidget() != box) {
            EXPECT_EQ(QApplication::focusWidget(), next);
        }
    }

    // The targets follow the tab order that ShowsItsControlsListsAndTabOrder asserts: bed box to
    // id box, then id box to nursing class list.
    void byBed(const QString& bed) { enter(dialog->mskBedNo, bed, dialog->txtPatientId); }
    void byId(const QString& id) { enter(dialog->txtPatientId, id, dialog->cmbNurseClass); }

    static void select(QComboBox* list, const char* text)
    {
        // findText gives -1 for a missing entry, and setting -1 would clear the selection, so the
        // assertion reports the wanted text instead of letting the test go on with no selection.
        list->setCurrentIndex(list->findText(u8(text)));
        ASSERT_GE(list->currentIndex(), 0) << text;
    }

    QStringList patientShown() const
    {
        // Ten values in the order used by patient1 and patient3: bed, id, name, sex, age,
        // diagnosis, nursing class, condition, doctor and last operation time.
        return {dialog->mskBedNo->text(),        dialog->txtPatientId->text(),   dialog->txtName->text(),
                dialog->txtSex->text(),          dialog->txtAge->text(),         dialog->txtDiagonis->text(),
                dialog->cmbNurseClass->currentText(), dialog->cmbCondition->currentText(),
                dialog->txtDoctor->text(),       dialog->txtLastOperTime->text()};
    }


    UiRecorder ui;
    PickerRecorder pickers;
    std::unique_ptr<frmChgPatCond> dialog;
};

// The empty last entry means no operation time is shown for this patient.
const QStringList patient1 = {QStringLiteral("01"), QStringLiteral("P0001"), u8("王建华"), u8("男"), u8("65岁"),
                              u8("社区获得性肺炎"), u8("一级护理"), u8("病重"), u8("张建国"), QString()};
// Operated two days before the demo's today.
const QStringList patient3 = {QStringLiteral("03"), QStringLiteral("P0003"), u8("张志强"), u8("男"), u8("21岁"),
                              u8("急性阑尾炎"), u8("一级护理"), u8("一般"), u8("王芳"),
                              QStringLiteral("2024-03-03 09:30")};

TEST_F(ChgPatCondTest, ShowsItsControlsListsAndTabOrder)
{
    open();
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(dialog->windowTitle(), u8("修改病人情况"));
    EXPECT_EQ(dialog->cbSave->text(), u8("保存[&S]"));
    EXPECT_EQ(dialog->cbCancel->text(), u8("取消[&C]"));

    const std::pair<QWidget*, const char*> labelled[] = {
        {dialog->mskBedNo, "床号(&B):"},       {dialog->txtPatientId, "病人ID(&I):"},   {dialog->txtName, "姓名(&N):"},
        {dialog->txtSex, "性别(&X):"},         {dialog->txtAge, "年龄(&A):"},           {dialog->txtDiagonis, "诊断(&Z):"},
        {dialog->cmbNurseClass, "护理等级(&H):"}, {dialog->cmbCondition, "病情状态(&Q):"}, {dialog->txtDoctor, "经管医生(&D):"},
        {dialog->txtLastOperTime, "最后一次手术时间(&T):"},
    };
    const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
    for (const auto& [box, text] : labelled) {
        // Each label is found by its buddy rather than by name, so both the text and the label's
        // link to its box are checked.
        const auto it = std::find_if(labels.begin(), labels.end(), [&](QLabel* l) { return l->buddy() == box; });
        ASSERT_NE(it, labels.end()) << text;
        EXPECT_EQ((*it)->text(), u8(text));
    }
    EXPECT_TRUE(labelsHaveOwnMnemonics(dialog.get()));
    EXPECT_TRUE(fixedSizeDialog(dialog.get()));
    // The patient's facts are shown, not typed: legible and selectable, but
    // not editable.
    for (QLineEdit* shown : {dialog->txtName, dialog->txtSex, dialog->txtAge, dialog->txtDiagonis}) {
        EXPECT_TRUE(shown->isReadOnly()) << shown->objectName().toStdString();
        EXPECT_TRUE(shown->isEnabled()) << shown->objectName().toStdString();
    }

    QStringList classes, statuses;
    for (int i = 0; i < dialog->cmbNurseClass->count(); ++i)
        classes << dialog->cmbNurseClass->itemText(i);
    for (int i = 0; i < dialog->cmbCondition->count(); ++i)
        statuses << dialog->cmbCondition->itemText(i);
    EXPECT_EQ(classes, (QStringList{u8("特级护理"), u8("一级护理"), u8("二级护理"), u8("三级护理")}));
    EXPECT_EQ(statuses, (QStringList{u8("一般"), u8("病重"), u8("病危")}));
    // Before a patient is loaded, no nursing class is selected.
    EXPECT_EQ(dialog->cmbNurseClass->currentIndex(), -1);

    const QList<QWidget*> expected = {dialog->mskBedNo, dialog->txtPatientId, dialog->cmbNurseClass,
                                      dialog->cmbCondition, dialog->txtDoctor, dialog->txtLastOperTime,
                                      dialog->cbSave, dialog->txtName, dialog->txtSex, dialog->txtAge,
                                      dialog->txtDiagonis, dialog->cbCancel};
    QList<QWidget*> chain;
    // The walk follows nextInFocusChain from the bed box and keeps only the listed widgets, so
    // labels and other widgets in the chain are skipped. If a listed widget is missing, the chain
    // wraps back to the bed box and adds repeats, so the comparison fails rather than the loop
    // running forever.
    for (QWidget* w = dialog->mskBedNo; chain.size() < expected.size(); w = w->nextInFocusChain())
        if (expected.contains(w))
            chain << w;
    EXPECT_EQ(chain, expected);
}

TEST_F(ChgPatCondTest, FindsThePatientByBedOrById)
{
    struct Case {
        const char* what;
        bool byBed;
        const char* typed;
        // A reference to one of the file's constant lists, which outlive every case.
        const QStringList& shown;
    };
    // Bed "03" finds a patient of another department, while the same patient looked up by id is
    // refused in IdNotFoundOrOfAnotherDepartmentClearsEveryPatientField.
    const Case cases[] = {
        {"bed without operation", true, "01", patient1},
        {"bed with blanks", true, " 01 ", patient1},
        {"bed of another department's patient", true, "03", patient3},
        {"id", false, "P0001", patient1},
        {"id with blanks", false, " P0001 ", patient1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        if (c.byBed)
            byBed(QString::fromUtf8(c.typed));
        else
            byId(QString::fromUtf8(c.typed));
        EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
        QStringList shown = patientShown();
        // The box typed in keeps what was typed.
        (c.byBed ? shown[0] : shown[1]) = (c.byBed ? c.shown[0] : c.shown[1]);
        EXPECT_EQ(shown, c.shown);
        // The current id is the one found, without blanks: " P0001 " gives "P0001".
        EXPECT_EQ(dialog->currentPatientId(), c.shown[1]);
        EXPECT_EQ(dialog->currentVisitId(), 1);
    }
}

TEST_F(ChgPatCondTest, EmptyBedClearsThePatientAndKeepsTheFocus)
{
    open();
    byBed(QStringLiteral("01"));
    // An empty bed is typed after patient 1 was loaded. The refusal keeps focus in the bed box, so
    // enter() checks no next widget.
    enter(dialog->mskBedNo, Demo::EmptyBed, dialog->txtPatientId);

    EXPECT_TRUE(oneCriticalBox(ui, u8("错误"), u8("空床,请重新输入床号")));
    EXPECT_TRUE(dialog->mskBedNo->hasFocus());
    // Only the id box keeps its earlier "P0001"; every other field is cleared.
    EXPECT_EQ(patientShown(), (QStringList{Demo::EmptyBed, QStringLiteral("P0001"), "", "", "", "", "", "", "", ""}));
    EXPECT_EQ(dialog->cmbNurseClass->currentIndex(), -1);
    EXPECT_EQ(dialog->cmbCondition->currentIndex(), -1);
    EXPECT_TRUE(dialog->currentPatientId().isEmpty());
    EXPECT_EQ(dialog->currentVisitId(), 0);
}

TEST_F(ChgPatCondTest, IdNotFoundOrOfAnotherDepartmentClearsEveryPatientField)
{
    struct Case {
        const char* id;
        const char* title;
        const char* message;
        int icon;
    };
    const Case cases[] = {
        {"P0003", "修改病人信息", "该病人非本科室病人！", vbCritical},
        {"P9999", "提示", "没有找到在院病人ID“P9999”，请重新输入", vbExclamation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        open();
        byBed(QStringLiteral("01"));
        // Clearing here means only messages raised by the id lookup are counted.
        ui.clear();
        byId(QString::fromUtf8(c.id));
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].title, u8(c.title));
        EXPECT_EQ(ui.shown[0].text, u8(c.message));
        EXPECT_EQ(ui.shown[0].icon, c.icon);
        EXPECT_TRUE(dialog->txtPatientId->hasFocus());
        // All ten fields are empty, including the bed box that held "01".
        EXPECT_EQ(patientShown(), QStringList(10, QString()));
        EXPECT_TRUE(dialog->currentPatientId().isEmpty());
    }
}

TEST_F(ChgPatCondTest, BlankIdLeavesTheWindowAsItWas)
{
    open();
    byBed(QStringLiteral("01"));
    // A blank id starts no lookup: the loaded patient stays and focus moves on normally.
    byId(QStringLiteral("   "));
    EXPECT_TRUE(ui.shown.empty());
    QStringList expected = patient1;
    expected[1] = QStringLiteral("   ");
    EXPECT_EQ(patientShown(), expected);
    EXPECT_TRUE(dialog->cmbNurseClass->hasFocus());
}

TEST_F(ChgPatCondTest, StoredValuesMissingFromTheListsKeepThePreviousSelection)
{
    // Patient P0002, in bed 02, gets a nursing class and a condition that appear in neither list.
    store->execute(QStringLiteral("update inpadm.dbo.pats_in_hospital set nursing_class = ?, patient_condition = ?"
                                  " where patient_id = 'P0002'"),
                   {u8("五级护理"), u8("未知")});
    open();
    byBed(QStringLiteral("01"));
    // Loading bed 01 first selects its class and condition; bed 02's unknown values then leave
    // those selections in place.
    byBed(QStringLiteral("02"));
    EXPECT_EQ(dialog->txtName->text(), u8("李秀英"));
    EXPECT_EQ(dialog->cmbNurseClass->currentText(), u8("一级护理"));
    EXPECT_EQ(dialog->cmbCondition->currentText(), u8("病重"));
}

TEST_F(ChgPatCondTest, DoctorBoxTakesADoctorByInputCode)
{
    struct Case {
        const char* what;
        const char* typed;
        // std::nullopt stands for closing the picker without choosing.
        std::optional<CodeChoice> picked; // answer of the picker when it opens
        bool pickerOpens;
        const char* after;
        const char* message; // with the title it is shown under
        const char* title;
        bool focusKept;
    };
    const CodeChoice zhao{u8("赵强"), QStringLiteral("0302"), QStringLiteral("ZQ"), 0};
    // With "Z" the picker lists the two doctors matching the code. When it is left, the typed "Z"
    // stays and focus is kept, so the doctor must still be chosen.
    const Case cases[] = {
        {"one doctor, case ignored", "zjg", std::nullopt, false, "张建国", nullptr, nullptr, false},
        {"nurses and pharmacists do not count", "W", std::nullopt, false, "王芳", nullptr, nullptr, false},
        {"several doctors, one picked", "Z", zhao, true, "赵强", nullptr, nullptr, false},
        {"several doctors, picker left", "Z", std::nullopt, true, "Z", nullptr, nullptr, true},
        {"no doctor", "LJ", std::nullopt, false, "", "医院无此医生，请重新输入!", "Nuvarel", true},
        {"empty", "", std::nullopt, false, "", "医生必须输入!", "提示", true},
        {"unchanged: no lookup", "张建国", std::nullopt, false, "张建国", nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        byBed(QStringLiteral("01")); // doctor 张建国
        ui.clear();
        pickers.clear();
        // The queued answer is used only if the dialog opens a picker; cases where it opens none
        // leave it unused.
        pickers.queueCode(c.picked);
        enter(dialog->txtDoctor, u8(c.typed), dialog->txtLastOperTime);

        EXPECT_EQ(dialog->txtDoctor->text(), u8(c.after));
        EXPECT_EQ(dialog->txtDoctor->hasFocus(), c.focusKept);
        // ASSERT rather than EXPECT, so pickers.shown[0] below is read only when it exists.
        ASSERT_EQ(pickers.shown.size(), c.pickerOpens ? 1u : 0u);
        if (c.pickerOpens) {
            EXPECT_EQ(pickers.shown[0].list, QStringLiteral("DOCTORS"));
            EXPECT_EQ(pickers.shown[0].column(QStringLiteral("Name")), (QStringList{u8("张建国"), u8("赵强")}));
        }
        if (c.message) {
            ASSERT_EQ(ui.shown.size(), 1u);
            EXPECT_EQ(ui.shown[0].text, u8(c.message));
            EXPECT_EQ(ui.shown[0].title, u8(c.title));
            EXPECT_EQ(ui.shown[0].buttons, vbOKOnly);
        } else {
            EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
        }
    }
}

TEST_F(ChgPatCondTest, UnchangedDoctorRunsNoLookup)
{
    open();
    byBed(QStringLiteral("01"));
    // With the staff server made uncreatable, any doctor lookup would raise a message box.
    // Entering and leaving the unchanged box shows none, which shows that no lookup ran.
    ServerTestHooks::setNotCreatable(QStringLiteral("Tarvello.StaffS"), true);
    focus(dialog->txtDoctor);
    focus(dialog->txtLastOperTime);
    EXPECT_TRUE(ui.shown.empty());
    // A changed text does look the doctor up.
    enter(dialog->txtDoctor, QStringLiteral("LM"), dialog->txtLastOperTime);
    EXPECT_TRUE(oneCriticalBox(ui, u8("入科处理"), u8("TxtDoctor_Validate 不能创建对象 Tarvello.staffs")));
}

TEST_F(ChgPatCondTest, SaveStoresTheFourFactsAndSaysSoAfterwards)
{
    open();
    byBed(QStringLiteral("01"));
    // Leaving the id box looks the patient up again; the changes come after.
    focus(dialog->cmbNurseClass);
    select(dialog->cmbNurseClass, "三级护理");
    select(dialog->cmbCondition, "一般");
    enter(dialog->txtDoctor, QStringLiteral("LM"), dialog->txtLastOperTime);
    // The time is typed without leaving the box; it is checked only when Save is clicked.
    typeIntoBox(dialog->txtLastOperTime, QStringLiteral("2024-03-04 08:15"));
    // Moving focus to Save first lets the checks on leaving the time box run before the click, as
    // they would with a real mouse click.
    focus(dialog->cbSave);
    dialog->cbSave->click();

    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, u8("修改成功！"));
    EXPECT_EQ(ui.shown[0].title, u8("提示"));
    EXPECT_EQ(ui.shown[0].icon, vbInformation);
    const QVariantList row = stored(QStringLiteral("P0001"));
    EXPECT_EQ(row[0].toString(), u8("三级护理"));
    EXPECT_EQ(row[1].toString(), u8("一般"));
    EXPECT_EQ(row[2].toString(), u8("李明"));
    // The stored value is converted with CDate, so it is compared as a date and time rather than
    // as raw field content.
    EXPECT_EQ(CDate(row[3]), QDateTime(QDate(2024, 3, 4), QTime(8, 15)));
    // The window stays open with the patient, so the next change goes to him too.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->currentPatientId(), QStringLiteral("P0001"));

    // An emptied operation time is sent as the zero date, and reads back as none.
    ui.clear();
    typeIntoBox(dialog->txtLastOperTime, QString());
    dialog->cbSave->click();
    EXPECT_EQ(ui.lastText(), u8("修改成功！"));
    EXPECT_EQ(CDate(stored(QStringLiteral("P0001"))[3]), dateZero());
    // Looking up bed 01 again reads the store, so the saved class and the absent operation time
    // come back from it.
    byBed(QStringLiteral("01"));
    EXPECT_EQ(dialog->txtLastOperTime->text(), QString());
    EXPECT_EQ(dialog->cmbNurseClass->currentText(), u8("三级护理"));
}

TEST_F(ChgPatCondTest, SaveRefusesWithTheFirstCheckThatFails)
{
    struct Case {
        const char* what;
        std::function<void(frmChgPatCond&)> prepare;
        const char* message;
        std::function<QWidget*(frmChgPatCond&)> focused;
    };
    const Case cases[] = {
        {"no patient found", [](frmChgPatCond& d) { d.cmbNurseClass->setCurrentIndex(1); d.cmbCondition->setCurrentIndex(0); },
         "请先输入床号或病人ID", [](frmChgPatCond& d) -> QWidget* { return d.mskBedNo; }},
        {"operation time not a date",
         [](frmChgPatCond& d) { typeIntoBox(d.txtLastOperTime, QStringLiteral("2024-13-01 10:00")); },
         "请输入正确的手术时间", [](frmChgPatCond& d) -> QWidget* { return d.txtLastOperTime; }},
        {"no nursing class", [](frmChgPatCond& d) { d.cmbNurseClass->setCurrentIndex(-1); }, "请输入护理等级",
         [](frmChgPatCond& d) -> QWidget* { return d.cmbNurseClass; }},
        {"no condition", [](frmChgPatCond& d) { d.cmbCondition->setCurrentIndex(-1); }, "请输入病情状态",
         [](frmChgPatCond& d) -> QWidget* { return d.cmbCondition; }},
    };
    // The row is read once before any case runs; each refused save must leave it exactly as it
    // was.
    const QVariantList before = stored(QStringLiteral("P0001"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        // Only the "no patient found" case skips loading a patient, so the dialog has no current
        // patient when Save is clicked.
        if (QByteArray(c.what) != "no patient found")
            byBed(QStringLiteral("01"));
        // Focus moves to Save before the recorder is cleared, so messages raised when the previous
        // box is left do not count.
        focus(dialog->cbSave);
        ui.clear();
        c.prepare(*dialog);
        dialog->cbSave->click();
        // Processing events lets focus reach the refused control before it is checked.
        QApplication::processEvents();
        EXPECT_TRUE(oneCriticalBox(ui, u8("错误"), u8(c.message)));
        EXPECT_TRUE(c.focused(*dialog)->hasFocus());
        EXPECT_EQ(stored(QStringLiteral("P0001")), before);
        // A refused time is selected, ready to be typed over.
        if (c.focused(*dialog) == dialog->txtLastOperTime) {
            EXPECT_EQ(dialog->txtLastOperTime->selectedText(), QStringLiteral("2024-13-01 10:00"));
        }
    }
}

TEST_F(ChgPatCondTest, NoSuccessWithoutAConfirmedUpdate)
{
    struct Case {
        const char* what;
        std::function<void()> breakIt;
        const char* title;
        // oneCriticalBox is given an empty text for the discharged case, where the text is left
        // unchecked.
        const char* text; // empty: any text
    };
    const Case cases[] = {
        {"server not creatable",
         [this] { ServerTestHooks::setNotCreatable(QStringLiteral("Kessaly.InpAdtRule"), true); },
         "修改病人情况", "cbSave_Click 不能创建对象 Kessaly.InpAdtRule"},
        {"patient discharged after the lookup",
         [this] {
             // The row is deleted after the lookup, so the save finds no patient record to update
             // and must report an error rather than success.
             store->execute(QStringLiteral("delete from inpadm.dbo.pats_in_hospital where patient_id = 'P0001'"));
         },
         "Nuvarel", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        byBed(QStringLiteral("01"));
        focus(dialog->cbSave);
        ui.clear();
        select(dialog->cmbNurseClass, "三级护理");
        c.breakIt();
        dialog->cbSave->click();
        EXPECT_TRUE(oneCriticalBox(ui, u8(c.title), u8(c.text)));
        EXPECT_FALSE(ui.texts().contains(u8("修改成功！")));
        // The stored class must still differ from the one selected; `stored` always returns four
        // values, so value(0) exists.
        EXPECT_NE(stored(QStringLiteral("P0001")).value(0).toString(), u8("三级护理"));
        // The wait cursor count is back to zero, so a failure does not leave the hourglass
        // showing.
        EXPECT_EQ(ui.waitDepth, 0);
        // Reset inside the loop, so the next case's server is the only one that fails.
        ServerTestHooks::reset();
    }
}

TEST_F(ChgPatCondTest, ServersThatCannotBeCreatedAreReportedInTheirHandlersWords)
{
    struct Case {
        const char* progId;
        std::function<void()> act;
        const char* title;
        const char* text;
    };
    // Each failing server is reported under the name of the handler that created it and under its
    // own window title; the loaders run on opening, the lookups when the bed or id box is left.
    const Case cases[] = {
        {"Tarvello.NursingClasses", [this] { open(); }, "修改病人情况",
         "Form_load 不能创建对象 Tarvello.NursingClasses"},
        {"Tarvello.PatientStatus", [this] { open(); }, "修改病人情况",
         "Form_load 不能创建对象 Tarvello.PatientStatus"},
        {"Quillan.OrdersAssistant", [this] { open(); byBed(QStringLiteral("01")); }, "转科处理",
         "mskBedNo_validate 不能创建对象 Quillan.OrdersAssistant"},
        {"RambletVC.PatsInHospital", [this] { open(); byId(QStringLiteral("P0001")); },
         "医嘱计价审核", "TxtPatientId_Validate 不能创建对象 RambletVC.PatsInHospital"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progId);
        // Cleared before the act, so only the message from this case's failure is counted.
        ui.clear();
        ServerTestHooks::setNotCreatable(QString::fromLatin1(c.progId), true);
        c.act();
        EXPECT_TRUE(oneCriticalBox(ui, u8(c.title), u8(c.text)));
        // After every failure the dialog has no current patient.
        EXPECT_TRUE(dialog->currentPatientId().isEmpty());
        // The hourglass is gone again after the failure.
        EXPECT_EQ(ui.waitDepth, 0);
        ServerTestHooks::reset();
    }
}

TEST_F(ChgPatCondTest, EnterMovesOnAsTabDoes)
{
    open();
    typeIntoBox(dialog->mskBedNo, QStringLiteral("01"));
    // Return in the bed box loads the patient and moves focus on, just as Tab does in byBed.
    pressKey(dialog->mskBedNo, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(dialog->txtPatientId->hasFocus());
    EXPECT_EQ(dialog->txtName->text(), u8("王建华"));
    pressKey(dialog->txtPatientId, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(dialog->cmbNurseClass->hasFocus());
    // Return in the id box moves focus without triggering the dialog's buttons, so the window
    // stays open.
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(ChgPatCondTest, CancelClosesWithoutAskingEvenFromARefusedBox)
{
    open();
    byBed(QStringLiteral("01"));
    // The emptied doctor box would be refused if left by Tab, yet the Cancel click below shows no
    // message and closes the window.
    typeIntoBox(dialog->txtDoctor, QString());
    ui.clear();
    QTest::mouseClick(dialog->cbCancel, Qt::LeftButton);
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_FALSE(dialog->isVisible());
}

}  // namespace
