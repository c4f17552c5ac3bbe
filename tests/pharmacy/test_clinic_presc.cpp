#include "pharmacy/windows/frmSetClinicPresc.h"
#include "platform/FlexGrid.h"

#include "PharmacyTest.h"
#include "support/DisguisedTexts.h"
#include "support/MouseClicks.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

class ClinicPrescTest : public PharmacyTest
{
protected:
    void SetUp() override
    {
        PharmacyTest::SetUp();
        gSwPrescAdd = true;
        w = std::make_unique<frmSetClinicPresc>();
    }
    void TearDown() override
    {
        w.reset();
        PharmacyTest::TearDown();
    }
    // The bed typed and Enter pressed: true when the box refused it and
    // kept the focus.
    bool leaveBed(const QString& text)
    {
        w->show();
        return !enterIntoBox(w->txtBedNo, text);
    }
    QStringList prescriptions() const
    {
        QStringList numbers;
        for (int r = 1; r < w->VsPrescList->Rows(); ++r)
            numbers << w->VsPrescList->TextMatrix(r, 0);
        return numbers;
    }
    std::unique_ptr<frmSetClinicPresc> w;
};

TEST_F(ClinicPrescTest, StartUpLoadsThePatientOfTheIdWithHisPrescriptions)
{
    EXPECT_EQ(w->SSTab1->currentIndex(), 1);
    EXPECT_EQ(w->VsPrescList->Rows(), 50);
    w->setPatientID("P0002");
    w->setVisitID(0);
    w->GetBedNo();
    EXPECT_EQ(w->VisitID, 1);
    EXPECT_FALSE(w->txtBedNo->text().isEmpty());
    EXPECT_EQ(w->lblName->text(), "李秀英");
    EXPECT_EQ(w->lblPatientId->text(), "P0002");
    EXPECT_EQ(w->CobDiag->text(), "2型糖尿病");
    EXPECT_FALSE(w->lblAge->text().isEmpty());
    EXPECT_EQ(prescriptions(), QStringList({"100002"}));
    EXPECT_TRUE(ui->shown.empty()) << ui->texts().join('|').toStdString();

    // An id the ward does not have leaves the window empty, without a word.
    frmSetClinicPresc other;
    other.setPatientID("NOSUCH");
    other.setVisitID(3);
    other.GetBedNo();
    EXPECT_EQ(other.PatientID, "");
    EXPECT_EQ(other.VisitID, 0);
    EXPECT_EQ(other.txtBedNo->text(), "");
    EXPECT_EQ(other.VsPrescList->Rows(), 50);
    EXPECT_TRUE(ui->shown.empty());
}

// A name stored with format controls shows its characters in stored order.
TEST_F(ClinicPrescTest, ADisguisedNameShowsInStoredOrder)
{
    const DisguisedText name = disguisedTexts()[1];
    store->execute(QStringLiteral("update inpadm.patient_master set name = ? where patient_id = ?"),
                   {name.stored, QStringLiteral("P0001")});
    EXPECT_FALSE(leaveBed("01"));
    EXPECT_EQ(w->lblName->text(), name.shown);
}

TEST_F(ClinicPrescTest, BedLookupsEmptyBedsAndTheLastBedText)
{
    EXPECT_FALSE(leaveBed("01"));
    EXPECT_EQ(w->lblName->text(), "王建华");
    EXPECT_EQ(prescriptions(), QStringList({"100001"}));
    const QString usable = w->lblUsable->text();

    EXPECT_TRUE(leaveBed("99"));
    EXPECT_EQ(ui->lastText(), "空床,请重新输入床号");
    EXPECT_EQ(w->lblName->text(), "");
    EXPECT_EQ(w->txtDoctor->text(), "");
    // Money and the list keep what they showed.
    EXPECT_EQ(w->lblUsable->text(), usable);
    EXPECT_EQ(prescriptions(), QStringList({"100001"}));
    // Left again unchanged: nothing is looked up, nothing said.
    ui->clear();
    EXPECT_FALSE(leaveBed("99"));
    EXPECT_TRUE(ui->shown.empty());

    // Typed with blanks: looked up trimmed, and again each time it is left.
    EXPECT_FALSE(leaveBed(" 02 "));
    EXPECT_EQ(w->lblPatientId->text(), "P0002");
    w->lblName->clear();
    EXPECT_FALSE(leaveBed(" 02 "));
    EXPECT_EQ(w->lblName->text(), "李秀英");
}

TEST_F(ClinicPrescTest, SaveButtonIsOffWithoutTheRightToAddPrescriptions)
{
    gSwPrescAdd = false;
    leaveBed("01");
    EXPECT_FALSE(w->cmdSave->isEnabled());
}

// Opened from the order list, closed and opened again for the same bed, the
// window shows the patient again.
TEST_F(ClinicPrescTest, ReopenedForTheSameBedLoadsThePatientAgain)
{
    leaveBed("01");
    w->show();
    w->close();
    EXPECT_EQ(w->lblName->text(), "");
    EXPECT_EQ(w->VsPrescList->Rows(), 50);
    EXPECT_FALSE(leaveBed("01"));
    EXPECT_EQ(w->lblName->text(), "王建华");
}

} // namespace

// A figure of the patient or of his prescriptions that cannot be read: the
// bed loads him with his prescriptions listed, and one box names him, the
// table and the field.
TEST_F(ClinicPrescTest, AFigureThatCannotBeReadLoadsThePatientAndIsTold)
{
    const struct
    {
        const char* spoil;
        const char* told;
    } cases[] = {
        {"update inpadm.pats_in_hospital set total_charges = 1e16 where patient_id = 'P0001'",
         "inpadm.pats_in_hospital.total_charges：“10000000000000000”（溢出）"},
        {"update phamstorenew.presc_master set visit_id = 'x' where patient_id = 'P0001'",
         "phamstorenew.presc_master.visit_id：“x”（类型不匹配）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spoil);
        // Each case on the demo's store as it was.
        TearDown();
        SetUp();
        store->execute(QString::fromUtf8(c.spoil));
        EXPECT_FALSE(leaveBed("01"));
        EXPECT_EQ(w->lblName->text(), "王建华");
        EXPECT_EQ(prescriptions(), QStringList({"100001"}));
        ASSERT_EQ(ui->shown.size(), 1u) << ui->texts().join('|').toStdString();
        EXPECT_TRUE(ui->shown[0].text.startsWith(QStringLiteral("病人王建华(P0001)"))) << ui->shown[0].text.toStdString();
        EXPECT_TRUE(ui->shown[0].text.contains(QString::fromUtf8(c.told))) << ui->shown[0].text.toStdString();
    }
}
