/*
 * Tests the system-settings dialog through Qt. SetUp fills the shared gSysParam and gLaunch values
 * that the dialog loads, and points the settings store at a folder under the test's program
 * directory. Each case then opens the dialog, types or moves the focus, and checks four things:
 * the widgets, the message boxes captured by UiRecorder, what the store holds under the "Nuvarel"
 * name, and the globals after the reload. The pharmacy boxes validate when they lose the focus, so
 * the helpers open() and focus() wait until the window is active and the focus has really moved
 * before a case goes on.
 */
#include "core/SharedRecords.h"
#include "core/frmSysSet.h"
#include "platform/AppPaths.h"
#include "platform/CodePage.h"
#include "platform/DialogParts.h"
#include "platform/SettingsStore.h"
#include "platform/UiServices.h"

#include "support/MessageBoxes.h"
#include "support/MouseClicks.h"
#include "support/DialogChecks.h"
#include "support/ProgramFolderTest.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class SysSetTest : public ProgramFolderTest
{
protected:
    // These values are the ones the cases compare against. For example, the ward name 外科病区 is the
    // second of the two listed wards, so loading selects index 1.
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // Every read and write made through the settings store in these tests goes to this folder,
        // not to a shared location.
        settingsFolder = programDir.path() + QStringLiteral("/settings");
        setSettingsFolderForTests(settingsFolder);
        // What the parameter loader left from the stored settings.
        gSysParam.Ward_Code = QStringLiteral("0400");
        gSysParam.Ward_Name = QStringLiteral("外科病区");
        gSysParam.InputPath = QStringLiteral("/srv/input");
        gLaunch.LsNurse = QStringLiteral("nurse-host");
        gSysParam.WestName = QStringLiteral("西药房");
        gSysParam.WestCode = QStringLiteral("1101");
        gSysParam.ChineseName = QStringLiteral("中药房");
        gSysParam.ChineseCode = QStringLiteral("1102");
        gSysParam.PPaperHeight = QStringLiteral("210");
        gSysParam.PPaperWidth = QStringLiteral("130");
        gSysParam.PpaperLeft = QStringLiteral("10");
        gSysParam.pPaperRight = QStringLiteral("11");
        gSysParam.pPaperTop = QStringLiteral("20");
        gSysParam.pPaperBottom = QStringLiteral("12");
    }
    void TearDown() override
    {
        // The redirect is cleared with an empty folder before the base class tears down the
        // program folder.
        setSettingsFolderForTests(QString());
        ProgramFolderTest::TearDown();
    }

    // Opens the dialog as the menu does (without waiting) and makes it the
    // active window, so focus moves are delivered as the user makes them.
    void open()
    {
        // The dialog is shown without a modal loop, so the test keeps control while it is open, as
        // it does when opened from the menu.
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QElapsedTimer t;
        t.start();
        // The loop waits up to 5000 ms for activation. A failed ASSERT here ends only this helper,
        // not the calling test, so the caller goes on with whatever state results.
        while (!dialog.isActiveWindow() && t.elapsed() < 5000)
            QApplication::processEvents();
        ASSERT_TRUE(dialog.isActiveWindow());
    }

    void focus(QWidget* w)
    {
        // Processing events lets the previous widget's leave handling run. The assertion then
        // fails if a validating box kept the focus for itself.
        w->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(w->hasFocus());
    }

    // Enter, as the keyboard sends it to the control that has the focus.
    void pressEnter()
    {
        // The events go straight to the focused widget, as a real keypress would. Sending both
        // press and release and then processing events lets any focus move that Enter triggers
        // take effect before the caller looks.
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(target, &release);
        QApplication::processEvents();
    }

    QString stored(const QString& section, const QString& key)
    {
        // The "<missing>" default tells an absent key apart from one stored empty. The empty-ward
        // case depends on this, because it expects an empty string back.
        return GetSetting(QStringLiteral("Nuvarel"), section, key, QStringLiteral("<missing>"));
    }

    // The settings file as it lies on disk, in whatever code page.
    void writeSettingsFile(const QByteArray& bytes)
    {
        // The folder may not exist yet on a fresh run, so it is created before the raw bytes are
        // written unchanged.
        ASSERT_TRUE(QDir().mkpath(settingsFolder));
        QFile f(settingsFilePath(QStringLiteral("Nuvarel")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray settingsFileBytes() const
    {
        QFile f(settingsFilePath(QStringLiteral("Nuvarel")));
        // An unreadable or absent file reads as an empty array.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QStringList wardNames() const
    {
        QStringList names;
        for (int i = 0; i < dialog.cmbWard->count(); ++i)
            names << dialog.cmbWard->itemText(i);
        return names;
    }

    // Folder passed to setSettingsFolderForTests in SetUp and reused by the file helpers.
    QString settingsFolder;
    UiRecorder ui;
    // The dialog is a member, so it is built before SetUp sets the globals. The values the cases
    // check must therefore be read when the dialog is shown, not when it is constructed.
    frmSysSet dialog;
};

TEST_F(SysSetTest, ShowsEveryControlWithItsCaption)
{
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("系统设置"));
    EXPECT_EQ(dialog.Frame2->title(), QStringLiteral("处方取药明细打印纸张设置"));
    EXPECT_EQ(dialog.cmdOK->text(), QStringLiteral("确认[&O]"));
    EXPECT_EQ(dialog.cmdCancel->text(), QStringLiteral("取消[&C]"));

    // Each box is named by the label that stands before it.
    const std::pair<QWidget*, const char*> labelled[] = {
        {dialog.txtInputPath, "输入码位置(&I):"}, {dialog.txtNus, "护士站地址(&N):"},
        {dialog.cmbWard, "病区(&W):"},           {dialog.txtWest, "西药房(&X):"},
        {dialog.txtChinese, "中药房(&Z):"},      {dialog.TxtPaperHeight, "纸高(&G):"},
        {dialog.TxtPaperWidth, "纸宽(&K):"},     {dialog.TxtPaperLeft, "毫米    左边距(&L):"},
        {dialog.TxtPaperRight, "毫米    右边距(&R):"}, {dialog.TxtPaperTop, "上边距(&T):"},
        {dialog.txtPaperBottom, "下边距(&B):"},
    };
    // Captions are matched through each label's buddy rather than by position, so the order of the
    // layout does not matter.
    const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
    for (const auto& [box, caption] : labelled) {
        SCOPED_TRACE(caption);
        const auto it = std::find_if(labels.begin(), labels.end(), [box](QLabel* l) { return l->buddy() == box; });
        ASSERT_NE(it, labels.end());
        EXPECT_EQ((*it)->text(), QString::fromUtf8(caption));
    }
    EXPECT_TRUE(labelsHaveOwnMnemonics(&dialog));
    EXPECT_TRUE(fixedSizeDialog(&dialog));
    // The paper boxes sit in the paper frame.
    for (QWidget* box : {dialog.TxtPaperHeight, dialog.TxtPaperWidth, dialog.TxtPaperLeft, dialog.TxtPaperRight,
                         dialog.TxtPaperTop, dialog.txtPaperBottom})
        EXPECT_TRUE(dialog.Frame2->isAncestorOf(box));

    open();
    // The code combo runs parallel to the ward-name combo and stays hidden once the dialog is
    // open.
    EXPECT_FALSE(dialog.cmbWardCode->isVisible());
}

TEST_F(SysSetTest, LoadListsTheWardsAndSelectsTheStoredName)
{
    struct Case {
        const char* storedName;
        int expectedIndex;
    };
    // The ward list holds 内科病区 then 外科病区. The trailing space, the prefix and the empty name all
    // miss, leaving no selection (index -1).
    const Case cases[] = {
        {"外科病区", 1},
        {"内科病区", 0},
        // Only the exact name selects.
        {"外科病区 ", -1},
        {"外科", -1},
        {"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storedName);
        gSysParam.Ward_Name = QString::fromUtf8(c.storedName);
        // Showing the dialog lists the wards again on each pass, and hiding it lets the next pass
        // load afresh.
        dialog.show();
        EXPECT_EQ(wardNames(), (QStringList{QStringLiteral("内科病区"), QStringLiteral("外科病区")}));
        ASSERT_EQ(dialog.cmbWardCode->count(), 2);
        EXPECT_EQ(dialog.cmbWardCode->itemText(0), QStringLiteral("0300"));
        EXPECT_EQ(dialog.cmbWardCode->itemText(1), QStringLiteral("0400"));
        EXPECT_EQ(dialog.cmbWard->currentIndex(), c.expectedIndex);
        dialog.hide();
    }

    // The boxes show the current settings, the pharmacies' codes kept beside their names.
    dialog.show();
    EXPECT_EQ(dialog.txtInputPath->text(), QStringLiteral("/srv/input"));
    EXPECT_EQ(dialog.txtNus->text(), QStringLiteral("nurse-host"));
    EXPECT_EQ(dialog.txtWest->text(), QStringLiteral("西药房"));
    EXPECT_EQ(boxTag(dialog.txtWest), QStringLiteral("1101"));
    EXPECT_EQ(dialog.txtChinese->text(), QStringLiteral("中药房"));
    EXPECT_EQ(boxTag(dialog.txtChinese), QStringLiteral("1102"));
    const std::pair<QLineEdit*, QString> paper[] = {
        {dialog.TxtPaperHeight, "210"}, {dialog.TxtPaperWidth, "130"}, {dialog.TxtPaperLeft, "10"},
        {dialog.TxtPaperRight, "11"},   {dialog.TxtPaperTop, "20"},    {dialog.txtPaperBottom, "12"},
    };
    for (const auto& [box, value] : paper)
        EXPECT_EQ(box->text(), value) << box->objectName().toStdString();
    // Loading with working servers shows no message box.
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(SysSetTest, EachOpeningShowsTheStoredValuesAfresh)
{
    dialog.show();
    // The text typed before cancelling must not survive into the next opening.
    typeIntoBox(dialog.txtInputPath, QStringLiteral("typed, then cancelled"));
    dialog.cmdCancel->click();
    EXPECT_FALSE(dialog.isVisible());

    gSysParam.InputPath = QStringLiteral("/srv/other");
    dialog.show();
    EXPECT_EQ(dialog.txtInputPath->text(), QStringLiteral("/srv/other"));
    // Two entries, not four, shows that the list is cleared before it is filled again.
    EXPECT_EQ(dialog.cmbWard->count(), 2); // listed again, not added twice
    EXPECT_EQ(dialog.cmbWard->currentText(), QStringLiteral("外科病区"));
}

TEST_F(SysSetTest, WardListThatCannotBeReadIsReportedAndTheDialogStillOpens)
{
    // Making the ward server uncreatable leads load to report the failure in a critical box titled
    // 参数设置.
    ServerTestHooks::setNotCreatable(QStringLiteral("Tarvello.Depts"), true);
    dialog.show();

    ASSERT_TRUE(oneCriticalBox(ui, QStringLiteral("参数设置"), QStringLiteral("Form_load 不能创建对象Tarvelloon.DeptS")));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.cmbWard->count(), 0);
    EXPECT_EQ(dialog.cmbWardCode->count(), 0);
    // The other values are still there, so confirming does not blank them.
    EXPECT_EQ(dialog.txtWest->text(), QStringLiteral("西药房"));
    EXPECT_EQ(dialog.TxtPaperHeight->text(), QStringLiteral("210"));
}

TEST_F(SysSetTest, PharmacyBoxLooksUpWhatWasTypedWhenLeft)
{
    struct Case {
        const char* name;
        const char* typed; // nullptr: left unchanged
        bool notCreatable;
        const char* expectedText;
        const char* expectedTag;
        bool focusKept;
        const char* said;  // the one box shown, if any
    };
    // Rows of the table, in order. A found code replaces the text and tag with the pharmacy's name
    // and code. An unknown code empties the box and keeps the focus. An emptied box is refused
    // with its own message. An unchanged box skips the lookup even when the server could not be
    // created. A server failure keeps the typed text and the old tag, lets the focus go, and shows
    // one message.
    const Case cases[] = {
        {"a code that finds the pharmacy", "zyf", false, "中药房", "1102", false, nullptr},
        {"a code that finds nothing", "QQQ", false, "", "", true, "没有找到科室“QQQ”，请重新输入"},
        {"an emptied box finds nothing", "", false, "", "", true, "请输入科室"},
        // An unchanged box never reaches the server (it could not be created here).
        {"left unchanged", nullptr, true, "西药房", "1101", false, nullptr},
        {"the server cannot be created", "ZYF", true, "ZYF", "1101", false,
         "txtWest_Validate 不能创建对象Pommerin.LocalDeptInput"},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.clear();
        ServerTestHooks::setNotCreatable(QStringLiteral("Pommerin.LocalDeptInput"), c.notCreatable);
        // The text and tag are reset on each pass so that every case leaves from 西药房/1101.
        dialog.txtWest->setText(QStringLiteral("西药房"));
        setBoxTag(dialog.txtWest, QStringLiteral("1101"));
        // Entering through another box makes the dialog record the box's text at entry. Leaving
        // compares against that recorded text to decide whether to look the box up.
        focus(dialog.txtNus);
        focus(dialog.txtWest);
        if (c.typed)
            typeIntoBox(dialog.txtWest, QString::fromUtf8(c.typed));

        // A Tab-reason focus move onto the next box is the leave that triggers the check.
        dialog.txtChinese->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();

        EXPECT_EQ(dialog.txtWest->text(), QString::fromUtf8(c.expectedText));
        EXPECT_EQ(boxTag(dialog.txtWest), QString::fromUtf8(c.expectedTag));
        EXPECT_EQ(dialog.txtWest->hasFocus(), c.focusKept);
        EXPECT_EQ(dialog.txtChinese->hasFocus(), !c.focusKept);
        EXPECT_EQ(ui.texts(), c.said ? QStringList{QString::fromUtf8(c.said)} : QStringList{});
    }
}

// Three messages follow from this trace. Leaving with QQQ refuses and empties the box, giving
// message one. Leaving again with the box empty differs from the remembered 西药房, giving message
// two. Clicking toward the confirm button is a leave too, giving message three. Moving to Cancel
// adds none, and XYF finds the pharmacy silently.
TEST_F(SysSetTest, RefusedBoxIsCheckedAgainAgainstTheTextItHadWhenEntered)
{
    open();
    focus(dialog.txtWest);
    typeIntoBox(dialog.txtWest, QStringLiteral("QQQ"));
    dialog.txtChinese->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(dialog.txtWest->hasFocus());
    ASSERT_EQ(dialog.txtWest->text(), QString());

    // Still empty: it differs from the remembered "西药房", so it is looked up
    // again and refused again.
    dialog.txtChinese->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_TRUE(dialog.txtWest->hasFocus());

    // A refused box also holds back the confirm button.
    dialog.cmdOK->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    EXPECT_TRUE(dialog.txtWest->hasFocus());
    EXPECT_TRUE(dialog.isVisible());

    // Cancel is always allowed.
    dialog.cmdCancel->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    EXPECT_TRUE(dialog.cmdCancel->hasFocus());

    focus(dialog.txtWest);
    typeIntoBox(dialog.txtWest, QStringLiteral("XYF"));
    dialog.txtChinese->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_TRUE(dialog.txtChinese->hasFocus());
    EXPECT_EQ(dialog.txtWest->text(), QStringLiteral("西药房"));
    EXPECT_EQ(boxTag(dialog.txtWest), QStringLiteral("1101"));
    // Each refusal said what it missed; the found pharmacy says nothing.
    EXPECT_EQ(ui.texts(), (QStringList{QStringLiteral("没有找到科室“QQQ”，请重新输入"), QStringLiteral("请输入科室"),
                                       QStringLiteral("请输入科室")}));
}

TEST_F(SysSetTest, EnterWalksTheControlsInOrder)
{
    open();
    focus(dialog.txtInputPath);
    // The expected Enter order runs through the eleven controls after the input-path box and ends
    // on the confirm button.
    const QWidget* expected[] = {dialog.txtNus, dialog.cmbWard, dialog.txtWest, dialog.txtChinese,
                                 dialog.TxtPaperHeight, dialog.TxtPaperWidth, dialog.TxtPaperLeft,
                                 dialog.TxtPaperRight, dialog.TxtPaperTop, dialog.txtPaperBottom, dialog.cmdOK};
    for (const QWidget* next : expected) {
        pressEnter();
        ASSERT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
    EXPECT_TRUE(dialog.isVisible()); // Enter in a box never confirms

    // Enter in a pharmacy box is a leaving like Tab: a code that finds
    // nothing keeps the focus there.
    focus(dialog.txtWest);
    typeIntoBox(dialog.txtWest, QStringLiteral("QQQ"));
    pressEnter();
    EXPECT_EQ(QApplication::focusWidget(), dialog.txtWest);
}

TEST_F(SysSetTest, ConfirmStoresTheFourteenSettingsAndReloads)
{
    // A name the settings held with its space; a name typed is looked up
    // and replaced by the one found.
    gSysParam.ChineseName = QStringLiteral(" 中药房");
    open();
    // Start-up took another ward from the command line's department.
    gSysParam.Ward_Code = QStringLiteral("0400");
    dialog.cmbWard->setCurrentIndex(0);
    // The path and nurse address are stored untrimmed, while the paper measures are trimmed, so "
    // 200 " becomes 200. The typed pharmacy name is looked up and gives code 1101.
    const std::pair<QLineEdit*, QString> typed[] = {
        {dialog.txtInputPath, " /srv/input "}, {dialog.txtNus, " ward-pc "},  {dialog.txtWest, "西药房"},
        {dialog.TxtPaperHeight, " 200 "},      {dialog.TxtPaperWidth, "140  "}, {dialog.TxtPaperLeft, "  5"},
        {dialog.TxtPaperRight, "6"},           {dialog.TxtPaperTop, " 7 "},    {dialog.txtPaperBottom, "0 "},
    };
    for (const auto& [box, text] : typed)
        typeIntoBox(box, text);

    dialog.cmdOK->click();

    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // Written in this order, under these spellings, on a fresh store.
    const QList<QPair<QString, QString>> expected = {
        {"InputPath", " /srv/input "}, {"LsNurse", " ward-pc "}, {"WestCode", "1101"},
        {"WestName", "西药房"},        {"ChineseCode", "1102"},  {"ChineseName", " 中药房"},
        {"PpaperHeight", "200"},       {"PpaperWidth", "140"},   {"Ppapertop", "7"},
        {"Ppaperbottom", "0"},         {"PpaperLeft", "5"},      {"Ppaperright", "6"},
    };
    EXPECT_EQ(GetAllSettings(QStringLiteral("Nuvarel"), QStringLiteral("setting")), expected);
    EXPECT_EQ(GetAllSettings(QStringLiteral("Nuvarel"), QStringLiteral("病区")),
              (QList<QPair<QString, QString>>{{"Ward_Code", "0300"}, {"Ward_Name", "内科病区"}}));

    // Reloaded through the parameter loader, under the names it reads.
    EXPECT_EQ(gSysParam.Ward_Code, QStringLiteral("0300"));
    EXPECT_EQ(gSysParam.Ward_Name, QStringLiteral("内科病区"));
    EXPECT_EQ(gSysParam.PPaperHeight, QStringLiteral("200"));
    EXPECT_EQ(gSysParam.pPaperBottom, QStringLiteral("0"));
    EXPECT_EQ(gSysParam.ChineseName, QStringLiteral(" 中药房"));
    EXPECT_EQ(gSysParam.InputPath, QStringLiteral(" /srv/input "));
    EXPECT_EQ(gLaunch.LsNurse, QStringLiteral(" ward-pc "));
}

// The paper of the dispensing-detail print-out is measured in millimetres:
// a text that is no such measure is refused at 确认, named, and selected in
// its box for the nurse to type over; nothing is stored.
TEST_F(SysSetTest, PaperMeasuresAreNumbersOfMillimetres)
{
    // Position among the six boxes, and what is said.
    const std::pair<int, const char*> refused[] = {
        {0, "纸高请输入大于 0 的数字（毫米）。"},
        {1, "纸宽请输入大于 0 的数字（毫米）。"},
        {5, "下边距请输入数字（毫米），没有边距时输入 0。"},
    };
    // These four texts are all refused by each of the three boxes named in the list above:
    // non-numeric, empty, negative, and a number followed by a unit.
    const char* const texts[] = {"abc", "", "-1", "12mm"};
    for (const auto& [position, refusal] : refused) {
        for (const char* typed : texts) {
            SCOPED_TRACE(std::to_string(position) + " " + typed);
            // Each pass reopens the dialog, which reloads every box from the globals and so undoes
            // the previous pass's typing.
            open();
            QLineEdit* boxes[] = {dialog.TxtPaperHeight, dialog.TxtPaperWidth, dialog.TxtPaperLeft,
                                  dialog.TxtPaperRight,  dialog.TxtPaperTop,   dialog.txtPaperBottom};
            QLineEdit* box = boxes[position];
            focus(box);
            // Select-all plus Delete empties the box even when nothing is typed afterwards, which
            // is what makes the empty case empty.
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(box, Qt::Key_Delete);
            QTest::keyClicks(box, QString::fromUtf8(typed));
            // Clearing the recorder here means the single expected text is the refusal alone.
            ui.clear();
            QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
            EXPECT_EQ(ui.texts(), QStringList{QString::fromUtf8(refusal)});
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(QApplication::focusWidget(), box);
            EXPECT_EQ(box->selectedText(), box->text());
            // An empty setting section shows that a refused confirm writes nothing at all.
            EXPECT_TRUE(GetAllSettings(QStringLiteral("Nuvarel"), QStringLiteral("setting")).isEmpty());
            dialog.cmdCancel->click();
        }
    }
    // Decimals and 0 for a margin stand.
    open();
    focus(dialog.TxtPaperHeight);
    QTest::keyClick(dialog.TxtPaperHeight, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(dialog.TxtPaperHeight, QStringLiteral("210.5"));
    focus(dialog.TxtPaperTop);
    QTest::keyClick(dialog.TxtPaperTop, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(dialog.TxtPaperTop, QStringLiteral("0"));
    ui.clear();
    QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(stored(QStringLiteral("Setting"), QStringLiteral("PpaperHeight")), QStringLiteral("210.5"));
    EXPECT_EQ(stored(QStringLiteral("Setting"), QStringLiteral("Ppapertop")), QStringLiteral("0"));
}

TEST_F(SysSetTest, ConfirmWithNoWardChosenStoresAnEmptyWard)
{
    // A name that is not in the ward list leaves the combo at index -1. Confirming then stores,
    // and reloads, an empty code and an empty name.
    gSysParam.Ward_Name = QStringLiteral("已撤销病区");
    open();
    ASSERT_EQ(dialog.cmbWard->currentIndex(), -1);
    dialog.cmdOK->click();

    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(stored(QStringLiteral("病区"), QStringLiteral("Ward_Code")), QString());
    EXPECT_EQ(stored(QStringLiteral("病区"), QStringLiteral("Ward_Name")), QString());
    EXPECT_EQ(gSysParam.Ward_Code, QString());
    EXPECT_EQ(gSysParam.Ward_Name, QString());
}

TEST_F(SysSetTest, CancelWritesNothing)
{
    open();
    typeIntoBox(dialog.txtInputPath, QStringLiteral("/elsewhere"));
    dialog.cmbWard->setCurrentIndex(0);
    typeIntoBox(dialog.TxtPaperHeight, QStringLiteral("99"));
    dialog.cmdCancel->click();

    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Cancel leaves no settings file at all, and the globals keep SetUp's values.
    EXPECT_FALSE(QFile::exists(settingsFilePath(QStringLiteral("Nuvarel"))));
    EXPECT_EQ(gSysParam.InputPath, QStringLiteral("/srv/input"));
    EXPECT_EQ(gSysParam.Ward_Code, QStringLiteral("0400"));
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(SysSetTest, SettingThatCannotBeStoredIsReportedAndTheDialogStaysOpen)
{
    open();
    // A file where the settings folder should be: nothing can be written.
    QFile blocker(programDir.path() + QStringLiteral("/blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    setSettingsFolderForTests(blocker.fileName());
    dialog.cmbWard->setCurrentIndex(0);

    dialog.cmdOK->click();

    // The failed write leaves the dialog open, shows a critical box, and does not reload the
    // globals, even though a different ward was chosen.
    ASSERT_TRUE(oneCriticalBox(ui));
    EXPECT_TRUE(dialog.isVisible());
    // Nothing was reloaded or changed.
    EXPECT_EQ(gSysParam.Ward_Code, QStringLiteral("0400"));
}

// Settings copied from the hospital's other files come in GBK.
TEST_F(SysSetTest, ConfirmIntoAGbkSettingsFileKeepsItGbkAndEveryOtherSetting)
{
    // The file is written in the ANSI code page with CRLF line ends and holds sections that the
    // dialog does not own.
    writeSettingsFile(toAnsi(QStringLiteral("[数据库]\r\n连接=/srv/医院库\r\n"
                                            "[医嘱打印设置]\r\n打印行数=30\r\n"
                                            "[病区]\r\nWard_Code=0400\r\nWard_Name=外科病区\r\n")));
    open();
    dialog.cmbWard->setCurrentIndex(0);
    typeIntoBox(dialog.txtWest, QStringLiteral("西药房"));

    dialog.cmdOK->click();

    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_FALSE(dialog.isVisible());
    // fromAnsiExact gives no value unless the bytes decode exactly. Success therefore shows the
    // file was rewritten in the same code page, with the untouched sections first and "\n" line
    // ends.
    const std::optional<QString> text = fromAnsiExact(settingsFileBytes());
    ASSERT_TRUE(text.has_value());
    EXPECT_TRUE(text->startsWith(QStringLiteral("[数据库]\n连接=/srv/医院库\n[医嘱打印设置]\n打印行数=30\n")))
        << text->toStdString();
    EXPECT_EQ(stored(QStringLiteral("数据库"), QStringLiteral("连接")), QStringLiteral("/srv/医院库"));
    EXPECT_EQ(stored(QStringLiteral("病区"), QStringLiteral("Ward_Name")), QStringLiteral("内科病区"));
    EXPECT_EQ(stored(QStringLiteral("setting"), QStringLiteral("WestName")), QStringLiteral("西药房"));
    // The reload read the file too.
    EXPECT_EQ(gSysParam.PrintLines, 30);
    EXPECT_EQ(gSysParam.Ward_Name, QStringLiteral("内科病区"));
}

TEST_F(SysSetTest, ConfirmIntoAnUndecodableSettingsFileIsRefusedAndLeavesTheFile)
{
    // These raw bytes are a file the store must refuse to rewrite.
    const QByteArray bytes = "[\xB2\xA1\xC7\xF8]\nWard_Name=\xFF\xFE\n[setting]\nInputPath=/srv/input\n";
    writeSettingsFile(bytes);
    open();
    dialog.cmbWard->setCurrentIndex(0);

    dialog.cmdOK->click();

    ASSERT_TRUE(oneCriticalBox(ui));
    // The message names the settings file's path, the file keeps its exact bytes, and the globals
    // stay unchanged.
    EXPECT_TRUE(ui.shown[0].text.contains(settingsFilePath(QStringLiteral("Nuvarel")))) << ui.shown[0].text.toStdString();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(settingsFileBytes(), bytes);
    EXPECT_EQ(gSysParam.Ward_Code, QStringLiteral("0400"));
}

} // namespace
