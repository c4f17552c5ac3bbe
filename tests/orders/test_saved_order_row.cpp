/*
 * Tests the order-list row helpers. doseListText gives the dose to at most three decimals followed
 * by its unit, and blank for zero or a negative dose. visitKey joins the patient ID and visit
 * number. insuranceAuditApplies holds only when the global audit flag is on, billing is normal and
 * the charge type is insured.
 */
#include "orders/SavedOrderRow.h"

#include "core/SharedRecords.h"
#include "insurance/InsuranceAudit.h"
#include "support/Utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(OrderListRow, DoseTextAndVisitKey)
{
    struct Case {
        float dose;
        const char* text;
    } cases[] = {{0.5f, "0.5ml"}, {2, "2ml"}, {0.12345f, "0.123ml"}, {12.5f, "12.5ml"},
                 {0, ""}, {-1, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(doseListText(c.dose, "ml"), u8(c.text)) << c.dose;
    // The two parts are joined with no separator, so "P001" and visit 3 give "P0013".
    EXPECT_EQ(visitKey("P001", 3), "P0013");
}

TEST(OrderListRow, InsuranceAuditOnlyForNormallyChargedInsuredOrders)
{
    // The editor hands the insurance gate its billing box text and the
    // patient's charge type.
    const bool saved = gInsuranceAudit;
    OrderDraft d;
    d.chargeType = u8("城镇医保");
    d.billingIndex = BillingNormal;
    gInsuranceAudit = true;
    EXPECT_TRUE(insuranceAuditApplies(d.billingText(), d.chargeType));
    gInsuranceAudit = false;
    EXPECT_FALSE(insuranceAuditApplies(d.billingText(), d.chargeType));
    gInsuranceAudit = true;
    d.billingIndex = BillingSelfBrought;
    EXPECT_FALSE(insuranceAuditApplies(d.billingText(), d.chargeType));
    d.billingIndex = BillingNormal;
    d.chargeType = u8("自费");
    EXPECT_FALSE(insuranceAuditApplies(d.billingText(), d.chargeType));
    // The global flag is restored, so later tests see its value from before this test.
    gInsuranceAudit = saved;
}

}  // namespace
