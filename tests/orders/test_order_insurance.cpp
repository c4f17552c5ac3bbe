/*
 * Checks two order helpers: the visit key built from a patient id and visit number, and the gate
 * that decides whether an order's insurance audit runs.
 */
#include "core/SharedRecords.h"
#include "insurance/InsuranceAudit.h"
#include "order_rules/OrderDraft.h"
#include "support/Utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(OrderInsurance, VisitKey)
{
    // The key is the id and the visit number run together with no separator, so "P001" and 3 give
    // "P0013".
    EXPECT_EQ(visitKey("P001", 3), "P0013");
}

TEST(OrderInsurance, InsuranceAuditOnlyForNormallyChargedInsuredOrders)
{
    // The editor hands the insurance gate its billing box text and the
    // patient's charge type.
    const bool saved = gInsuranceAudit;
    OrderDraft d;
    d.chargeType = u8("城镇医保");
    d.billingIndex = BillingNormal;
    gInsuranceAudit = true;
    // The audit needs all three conditions at once: the switch on, the normal billing box text and
    // an insured charge type. The steps below drop one condition at a time.
    EXPECT_TRUE(insuranceAuditApplies(d.billingText(), d.chargeType));
    gInsuranceAudit = false;
    EXPECT_FALSE(insuranceAuditApplies(d.billingText(), d.chargeType));
    gInsuranceAudit = true;
    d.billingIndex = BillingSelfBrought;
    EXPECT_FALSE(insuranceAuditApplies(d.billingText(), d.chargeType));
    d.billingIndex = BillingNormal;
    d.chargeType = u8("自费");
    EXPECT_FALSE(insuranceAuditApplies(d.billingText(), d.chargeType));
    gInsuranceAudit = saved;
}

}  // namespace
