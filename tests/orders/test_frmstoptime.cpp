#include "orders/windows/frmStopTime.h"

#include "platform/UiServices.h"
#include "servers/PickerServices.h"
#include "servers/StaffS.h"
#include "support/DemoStoreTest.h"
#include "support/KeyPresses.h"
#include "support/MouseClicks.h"
#include "support/MessageBoxes.h"
#include "support/ShownModally.h"
#include "support/Utf8.h"
#include "support/DialogChecks.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Demo staff: 张建国 ZJG and 李明 LM (医生, 0301), 赵强 ZQ (医生, 0302),
// 周敏 ZM and 刘娟 LJ (护士), 李检 LJ (技师).
class StopTimeDialogTest : public DemoStoreTest
{
protected:
    void SetUp() override
    {
        DemoStoreTest::SetUp();
        open();
    }

    void open()
    {
        ui.clear();
        pickers.clear();
        dlg = std::make_unique<frmStopTime>();
        dlg->show();
        QApplication::setActiveWindow(dlg.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    }

    // Types into the doctor box and tries to leave it with Tab, as the nurse
    // does; true when the focus left.
    bool typeDoctor(const QString& text)
    {
        typeIntoBox(dlg->cmbStopDoctor, text);
        QTest::keyClick(dlg->cmbStopDoctor, Qt::Key_Tab);
        return !dlg->cmbStopDoctor->hasFocus();
    }

    QString tag() const { return dlg->cmbStopDoctor->property("Tag").toString(); }

    UiRecorder ui;
    PickerRecorder pickers;
    std::unique_ptr<frmStopTime> dlg;
};

TEST_F(StopTimeDialogTest, OpensWithTheTimeOfNowAndNothingConfirmed)
{
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    open();
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    EXPECT_EQ(dlg->windowTitle(), u8("停医嘱"));
    EXPECT_EQ(dlg->lblStopTime->text(), u8("停医嘱时间(&T):"));
    EXPECT_EQ(dlg->lblStopDoctor->text(), u8("停医嘱医生(&D):"));
    EXPECT_EQ(dlg->cbOk->text(), u8("[&O]确认"));
    EXPECT_EQ(dlg->cbCancel->text(), u8("[&C]取消"));
    EXPECT_TRUE(labelsHaveOwnMnemonics(dlg.get()));
    EXPECT_TRUE(fixedSizeDialog(dlg.get()));
    EXPECT_FALSE(dlg->OK);

    const QString shown = dlg->txtStopTime->text();
    const QDateTime t = QDateTime::fromString(shown, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    ASSERT_TRUE(t.isValid()) << shown.toStdString();
    EXPECT_TRUE(t >= before && t <= after) << shown.toStdString();

    // The whole time is in sight when the dialog shows it.
    dlg->show();
    QApplication::processEvents();
    const QMargins m = dlg->txtStopTime->textMargins();
    EXPECT_GE(dlg->txtStopTime->width() - m.left() - m.right(),
              dlg->txtStopTime->fontMetrics().horizontalAdvance(shown))
        << dlg->txtStopTime->width();
    dlg->hide();
}

// As the order list uses it: preset, enable, exec; confirmed at once.
TEST_F(StopTimeDialogTest, ConfirmedAtOnceGivesThePresetDoctorAndTheShownTime)
{
    frmStopTime stop;
    stop.presetDoctor(u8("张建国"), Demo::Dept1);
    stop.enableOk();
    ShownModally<frmStopTime> shown([](frmStopTime* d) { d->cbOk->click(); });
    EXPECT_EQ(stop.exec(), QDialog::Accepted);
    EXPECT_TRUE(shown.wasModal);
    EXPECT_TRUE(stop.OK);
    EXPECT_FALSE(stop.isVisible());
    EXPECT_EQ(stop.stopTime(), QDateTime::fromString(stop.txtStopTime->text(), QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    EXPECT_EQ(stop.doctorName(), u8("张建国"));
    EXPECT_EQ(stop.doctorCode(), Demo::Dept1);
    EXPECT_TRUE(ui.shown.empty()) << ui.texts().join(u'|').toStdString();
}

TEST_F(StopTimeDialogTest, OkRefusesWhatIsNoStopTime)
{
    const struct {
        const char* text;
        bool accepted;
        QDateTime time;
    } cases[] = {
        {"", false, {}},
        {"   ", false, {}},
        {"明天", false, {}},
        {"2024-13-01 08:00", false, {}},
        {"2024-03-05 24:00", false, {}},
        {"14:07", false, {}},  // a time alone would stop the orders in 1899
        {"2024-03-05 14:07", true, QDateTime(QDate(2024, 3, 5), QTime(14, 7))},
        {"2024-03-05", true, QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
        {" 2024-3-5 14:07:09 ", true, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))},
    };
    for (const auto& c : cases) {
        open();
        dlg->presetDoctor(u8("张建国"), Demo::Dept1);
        typeIntoBox(dlg->txtStopTime, u8(c.text));
        dlg->cbOk->click();
        EXPECT_EQ(dlg->OK, c.accepted) << c.text;
        EXPECT_EQ(dlg->isVisible(), !c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_TRUE(ui.shown.empty()) << c.text;
            EXPECT_EQ(dlg->stopTime(), c.time) << c.text;
        } else {
            EXPECT_TRUE(oneCriticalBox(ui, u8("错误"), u8("停止时间输入错误"))) << c.text;
            EXPECT_TRUE(dlg->txtStopTime->hasFocus()) << c.text;
            EXPECT_EQ(dlg->txtStopTime->selectedText(), dlg->txtStopTime->text()) << c.text;
        }
    }
}

// A stop before the order's start is refused at OK, naming both times; the
// minute the order started is a stop it takes.
TEST_F(StopTimeDialogTest, OkRefusesAStopBeforeTheOrdersStart)
{
    const QDateTime start(QDate(2024, 3, 5), QTime(14, 7, 30));
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {
        {"2024-03-05 14:06:59", false},
        {"2024-03-04", false},
        {"2024-03-05 14:07", true},
        {"2024-03-06 08:00", true},
    };
    for (const auto& c : cases) {
        open();
        dlg->presetDoctor(u8("张建国"), Demo::Dept1);
        dlg->setOrderStart(start, u8("一级护理"));
        typeIntoBox(dlg->txtStopTime, u8(c.text));
        dlg->cbOk->click();
        EXPECT_EQ(dlg->OK, c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_TRUE(ui.shown.empty()) << c.text;
            continue;
        }
        const QString message = u8("停止时间%1早于医嘱“一级护理”的开始时间2024-03-05 14:07，不能停止")
                                    .arg(dlg->stopTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        EXPECT_TRUE(oneCriticalBox(ui, u8("错误"), message)) << c.text;
        EXPECT_TRUE(dlg->txtStopTime->hasFocus()) << c.text;
    }
}

// The stopping doctor comes from the staff dictionary: a name typed or
// preset without the dictionary's code is not taken.
TEST_F(StopTimeDialogTest, OkWantsADoctorPickedFromTheDictionary)
{
    for (const QString& preset : {QString(), u8("张建国")}) {
        open();
        dlg->presetDoctor(preset);
        dlg->enableOk();
        dlg->cbOk->click();
        EXPECT_FALSE(dlg->OK) << preset.toStdString();
        EXPECT_TRUE(dlg->isVisible()) << preset.toStdString();
        EXPECT_TRUE(oneCriticalBox(ui, u8("错误"), u8("请选择停医嘱医生"))) << preset.toStdString();
        EXPECT_TRUE(dlg->cmbStopDoctor->hasFocus()) << preset.toStdString();

        ui.clear();
        EXPECT_TRUE(typeDoctor(QStringLiteral("lm")));
        dlg->cbOk->click();
        EXPECT_TRUE(dlg->OK) << preset.toStdString();
        EXPECT_EQ(dlg->doctorName(), u8("李明"));
        EXPECT_EQ(dlg->doctorCode(), Demo::Dept1);
    }
}

TEST_F(StopTimeDialogTest, TheDoctorBoxTakesOnlyADoctorOfTheDictionary)
{
    const struct {
        const char* what;
        const char* typed;
        std::optional<CodeChoice> picked;  // the answer in the pick list, when it opens
        bool leaves;
        const char* name;
        QString code;
        bool listShown;
        const char* said;  // the box after the lookup, when one is shown
    } cases[] = {
        {"one doctor", "ZJG", {}, true, "张建国", Demo::Dept1, false, nullptr},
        {"one doctor among nurses and others", "L", {}, true, "李明", Demo::Dept1, false, nullptr},
        {"two doctors, one picked", "Z", CodeChoice{u8("赵强"), Demo::Dept2, QStringLiteral("ZQ")}, true, "赵强",
         Demo::Dept2, true, nullptr},
        // Leaving the list is the nurse's own choice: nothing to tell her.
        {"two doctors, none picked", "Z", std::nullopt, false, "", QString(), true, nullptr},
        {"a nurse only", "ZM", {}, false, "", QString(), false, "没有找到医生“ZM”，请重新输入"},
        {"a nurse and a technician", "LJ", {}, false, "", QString(), false, "没有找到医生“LJ”，请重新输入"},
        {"nobody", "XYZ", {}, false, "", QString(), false, "没有找到医生“XYZ”，请重新输入"},
    };
    for (const auto& c : cases) {
        open();
        // A doctor shown before must not lend his code to what is typed now.
        dlg->presetDoctor(u8("王芳"), Demo::Dept2);
        dlg->enableOk();
        pickers.queueCode(c.picked);
        EXPECT_EQ(typeDoctor(QString::fromUtf8(c.typed)), c.leaves) << c.what;
        EXPECT_EQ(dlg->cmbStopDoctor->text(), u8(c.name)) << c.what;
        EXPECT_EQ(tag(), c.code) << c.what;
        EXPECT_EQ(!pickers.shown.empty(), c.listShown) << c.what;
        if (c.listShown) {
            EXPECT_EQ(pickers.shown[0].list, QStringLiteral("DOCTORS")) << c.what;
            EXPECT_EQ(pickers.shown[0].count, 2) << c.what;
        }
        if (c.said) {
            ASSERT_EQ(ui.shown.size(), 1u) << c.what;
            EXPECT_EQ(ui.lastText(), u8(c.said));
            EXPECT_EQ(ui.shown[0].icon, vbExclamation);
        } else {
            EXPECT_TRUE(ui.shown.empty()) << c.what << ui.texts().join(u'|').toStdString();
        }
        ui.clear();
    }
}

TEST_F(StopTimeDialogTest, LeavingTheDoctorBoxUnchangedDoesNotSearchAgain)
{
    dlg->presetDoctor(u8("张建国"), Demo::Dept1);
    // A search now would fail loudly.
    ServerTestHooks::setNotCreatable(QString::fromLatin1(StaffS::ProgId), true);
    EXPECT_TRUE(typeDoctor(u8("张建国")));
    EXPECT_EQ(tag(), Demo::Dept1);
    EXPECT_TRUE(ui.shown.empty()) << ui.texts().join(u'|').toStdString();

    // Changed, the search runs, and a failure is reported with the box
    // emptied rather than left holding an unchecked name.
    EXPECT_FALSE(typeDoctor(QStringLiteral("ZJG")));
    EXPECT_TRUE(oneCriticalBox(ui));
    EXPECT_TRUE(ui.lastText().contains(QStringLiteral("Tarvello.StaffS"))) << ui.lastText().toStdString();
    EXPECT_TRUE(dlg->cmbStopDoctor->text().isEmpty());
    EXPECT_TRUE(tag().isEmpty());
}

TEST_F(StopTimeDialogTest, CancelAfterChangingBothBoxesConfirmsNothing)
{
    dlg->presetDoctor(u8("张建国"), Demo::Dept1);
    typeIntoBox(dlg->txtStopTime, QStringLiteral("2024-03-05 08:00"));
    typeIntoBox(dlg->cmbStopDoctor, QStringLiteral("ZQ"));
    // Cancel is reached without checking the box.
    QTest::mouseClick(dlg->cbCancel, Qt::LeftButton);
    EXPECT_FALSE(dlg->OK);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(pickers.shown.empty());
    EXPECT_TRUE(ui.shown.empty());

    // Closed by its frame after a confirmation was refused: still nothing.
    open();
    typeIntoBox(dlg->txtStopTime, QStringLiteral("x"));
    dlg->cbOk->click();
    dlg->close();
    EXPECT_FALSE(dlg->OK);
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(StopTimeDialogTest, EnterInABoxMovesOnAndConfirmsNothing)
{
    dlg->presetDoctor(u8("张建国"), Demo::Dept1);
    dlg->enableOk();
    dlg->txtStopTime->setFocus();
    QTest::keyClick(dlg->txtStopTime, Qt::Key_Return);
    EXPECT_TRUE(dlg->cmbStopDoctor->hasFocus());
    typeIntoBox(dlg->cmbStopDoctor, QStringLiteral("ZQ"));
    QTest::keyClick(dlg->cmbStopDoctor, Qt::Key_Return);
    EXPECT_TRUE(dlg->cbOk->hasFocus());
    EXPECT_EQ(dlg->cmbStopDoctor->text(), u8("赵强"));
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(dlg->OK);
    // On the button, Enter presses it.
    QTest::keyClick(dlg->cbOk, Qt::Key_Return);
    EXPECT_TRUE(dlg->OK);
    EXPECT_EQ(dlg->doctorCode(), Demo::Dept2);
}

}  // namespace
