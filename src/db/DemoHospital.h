#pragma once

#include <QDateTime>
#include <QString>

class Connection;

// How large a demo hospital to build. The defaults are the small hospital of
// a first run; benchmarks ask for more rows of the same shapes.
struct DemoScale
{
    int beds = 30;               // beds of the ward; raised to patients + 1 so one stays empty
    int patients = 20;           // in-patients, one per bed
    int priceItems = 0;          // price-list rows; 0 (or fewer than the demo's own) = the demo's own list
    int billRowsPerPatient = 0;  // bill lines per patient; 0 (or fewer than its own) = the lines its orders give
    // Orders of the patient in the middle of the roster (P<patients/2>), a
    // long stay's worth; 0 (or fewer than his own) = the orders he has anyway.
    int ordersOfMiddlePatient = 0;
};

// Fills an empty store (one that Schema::create has just made) with a small,
// self-consistent hospital: configuration and parameter rows, departments,
// one ward with beds and in-patients, staff, dictionaries, price list, drugs
// and stock, orders with their charge lines, bill lines, templates,
// examinations, laboratory results and prescriptions. Everything is derived
// from `now` and fixed tables, never from chance, so two builds with the
// same `now` and scale hold the same rows. One transaction: a failure leaves
// the store empty. A store that already holds a price list or patients is
// refused.
void buildDemoHospital(Connection& connection, const QDateTime& now, const DemoScale& scale = {});
// The same, dated from the present time.
void buildDemoHospital(Connection& connection, const DemoScale& scale = {});

// The first-run hook of the embedded store: schema, then the demo hospital.
void createStore(Connection& connection);

// Facts of the default demo (DemoScale{}) that the windows and their tests
// rely on.
namespace Demo {
inline const QString Hospital = QStringLiteral("示例人民医院");
inline constexpr int AlertLimit = 500;  // 警告金额
inline constexpr int StopLimit = 100;   // 最小金额

inline const QString WardCode = QStringLiteral("0300");
inline const QString WardName = QStringLiteral("内科病区");
inline const QString Dept1 = QStringLiteral("0301");  // 内科一
inline const QString Dept2 = QStringLiteral("0302");  // 内科二
inline const QString WestPharmacy = QStringLiteral("1101");     // 西药房
inline const QString ChinesePharmacy = QStringLiteral("1102");  // 中药房
inline const QString LabDept = QStringLiteral("1201");          // 检验科
inline const QString RadiologyDept = QStringLiteral("1202");    // 放射科
inline const QString OperatingDept = QStringLiteral("1301");    // 手术室

inline const QString EmptyBed = QStringLiteral("05");

// In-patients of the ward, all on visit 1.
inline const QString PatientAllOrders = QStringLiteral("P0001");    // bed 01, 自费, orders of every class and status, a red-reversed bill pair
inline const QString PatientInsured = QStringLiteral("P0002");      // bed 02, 城镇医保 (insurance audit)
inline const QString PatientYoung = QStringLiteral("P0003");        // bed 03, 新合, born 2002-12-31, operated, antibacterial register
inline const QString PatientBetweenLimits = QStringLiteral("P0004"); // bed 04, valid money between minimum and warning amount
inline const QString PatientBelowStop = QStringLiteral("P0005");    // bed 06, valid money below the minimum amount
inline const QString PatientDischarge = QStringLiteral("P0006");    // bed 07, discharge ordered
inline const QString PatientSettled = QStringLiteral("P0007");      // bed 08, 公费 (85 %), settled, own limits
inline const QString PatientJikun = QStringLiteral("P0008");        // bed 09, 济困

// The operator of the nurse station: rights "HF".
inline const QString OperatorEmpNo = QStringLiteral("N001");
inline const QString OperatorName = QStringLiteral("周敏");
inline const QString OperatorLogin = QStringLiteral("zhoumin");

// Price item with several 规格 (class A, three of them).
inline const QString ItemClassSeveralSpecs = QStringLiteral("A");
inline const QString ItemCodeSeveralSpecs = QStringLiteral("Y0001");  // 青霉素, input code QMS
// Drugs.
inline const QString DrugInTwoPharmacies = QStringLiteral("Y0003");   // 0.9%氯化钠注射液 250ml in 1101 and 1102
inline const QString DrugOutOfStock = QStringLiteral("Y0009");        // 氨茶碱注射液: stock line with nothing usable
inline const QString DrugStopped = QStringLiteral("Y0008");           // 维生素C片: stop date passed
inline const QString DrugAntibacterial = QStringLiteral("Y0002");     // 头孢曲松钠 (抗菌药品)
}  // namespace Demo
