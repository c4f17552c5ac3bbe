/*
 * Checks Schema against SqliteConnection stores, held in memory or in a folder. After create, a
 * store must hold every table and column named in kContract and kServerTables. A second create
 * changes nothing. Older stores are upgraded with the columns, indexes and name searches they
 * lack, and a store marked with a newer version is refused. Text keys compare without case or
 * trailing blanks, and each declared type decides the kind of value a reader gets.
 * Schema::readTable parses the short text form of a table, and the upgrade tests compare stores
 * index by index with indexesOf and versionOneStore.
 */
#include "db/Schema.h"
#include "db/SchemaTables.h"
#include "db/SqliteConnection.h"
#include "platform/AppError.h"
#include "platform/Currency.h"
#include "support/StoreCount.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>

namespace {

std::shared_ptr<SqliteConnection> freshStore()
{
    return SqliteConnection::openInMemory();
}

// WHERE 1 = 0 returns no rows, but the Recordset still carries the column names. A table that is
// not there makes execute throw AppError.
QStringList columnsOf(Connection& c, const QString& table)
{
    return c.execute(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table)).columnNames();
}

// Every table and column that the program's SQL and the outside servers name
// in the hospital's databases. Names compare without case.
struct ContractTable
{
    const char* table;
    const char* columns;
};
// Each entry lists only the columns that must be present, so a table may hold more.
// hiscomm.staff_dict and inpadm.pats_in_hospital appear again in kServerTables with further
// columns, and both lists are checked.
const ContractTable kContract[] = {
    {"hiscomm.global_parame_setup", "parame_name parame_value"},
    {"hiscomm.charge_type_dict", "charge_type_name charge_price_indicator color_property serial_no"},
    {"hiscomm.price_list",
     "item_class item_code item_spec item_name units price fee_type_mask class_on_outp_rcpt "
     "class_on_inp_rcpt subj_code class_on_reckoning class_on_mr performed_by"},
    {"hiscomm.staff_dict", "emp_no name dept_code input_code job"},
    {"hiscomm.dept_dict", "dept_code dept_name input_code clinic_attr"},
    {"hiscomm.ZYB_VS_His", "YYCode DClass ybcode ybname"},
    {"medrec.ZNSF_JBXX",
     "AKC190 AKC191 AAC003 AAC004 AAC006 AAC017 AAC002 AAA028 AAE141 AAE140 AKC021 AKC194 AAE030 "
     "AAE031 AKA130 AAZ532 AAE376 AAZ307 AAE386 AAZ263 AAZ570 APE150"},
    {"medrec.ZNSF_ZDXX", "AKC190 AKA174 AKA015 AKA120 AKA121 AAZ263 AAC003 AKA016 AKA019"},
    {"ordadm.orders",
     "patient_id visit_id order_no order_sub_no repeat_indicator order_class order_text order_code "
     "dosage dosage_unit administration frequency freq_detail start_time stop_time order_status "
     "billing_attr total_costs app_no stop_nurse up_time ordered_by XZYY doctor nurse stop_doctor "
     "duration duration_units freq_counter freq_interval freq_interval_units perform_schedule "
     "performed_by dose_per_unit enter_date_time"},
    {"ordadm.miseOrders",
     "MisOrdTempNo order_no order_sub_no repeat_indicator order_class order_text dosage dosage_unit "
     "administration frequency order_code freq_counter freq_interval freq_interval_units freq_detail "
     "perform_schedule duration duration_units billing_attr performed_by dose_per_unit start_time "
     "enter_date_time doctor ordered_by"},
    {"ordadm.SSQYFXKJYW",
     "ItemNO PatientID VisitID Name BedNO Surger SDate EDate PhamName Dose Frequency CXSJ CXR YHQK "
     "BZ PhamCode DeptCode"},
    {"inpbill.inp_bill_detail",
     "patient_id visit_id item_no item_class item_name item_code item_spec amount unit ordered_by "
     "performed_by costs charges operator_no billing_time inp_class rcpt_no item_red_no order_no "
     "order_sub_no price"},
    {"inpadm.pats_in_hospital",
     "patient_id visit_id bed_no ward_code dept_code admission_date_time diagnosis nursing_class "
     "patient_condition doctor_in_charge operating_date charge_type prepayments total_charges "
     "settled_indicator alert_limit stop_limit"},
    {"exam.exam_appoints",
     "exam_no patient_id visit_id report_date perform_flag patient_source req_dept name sex "
     "birth_date exam_sub_class"},
    {"exam.exam_report", "exam_no result_date result_status exam_para reporter JSRName Memo"},
    {"phamstorenew.pham_stock_table",
     "pham_code pham_spec storage usable_quantity package_amount retail_price package_spec "
     "package_unit supply_ind batch_time quantity pack_spec1 pack_spec2 pack_unit1 pack_unit2 "
     "purchase_price trade_price pr_rate firm_id batch_no expire_date location undivide"},
    {"phamstorenew.pham_basic_info",
     "pham_code pham_spec pham_name pham_unit pham_form toxi_property material_property "
     "market_supply price_property drug_use_level supply_level manage_level price_ratio price_rate "
     "dose_per_unit dose_unit iisgmp_drug inopresc_drug medicare_class qt_class stop_date"},
    {"phamstorenew.pham_name_dict", "pham_code input_code"},
    {"lab_db.UT_Check_Result",
     "test_date ybh item_code test_value test_value2 text_range text_danwei text_note code_standart "
     "out_order"},
    {"lab_db.UT_DICT_Items", "item_code item_name"},
    {"lab_db.UT_System_config_info", "number_1 number_2 string_1 string_2 string_3 kind"},
    {"lab_db.UT_Check_Patient",
     "date_test ybh patient_code name sex age age_flag clinic_zd require_bq checker remark_info "
     "patient_kind date_report require_doctor require_bm bed_no reporter kind"},
    {"lab_db.ut_check_result_again", "test_date ybh item_code again_times test_value test_value2"},
    {"lab_db.ut_check_result_other", "test_date ybh item_code value2 rq value4 value5"},
    {"lab_db.ut_system_message", "date_send ybh reader read_time read_jsj flag_level"},
};

// Tables the stand-in servers keep for themselves, with the fields their
// members deliver.
const ContractTable kServerTables[] = {
    {"hiscomm.hospital_config", "Hospital Alert_Limit Stop_Limit"},
    {"hiscomm.dept_vs_ward", "dept_code ward_code"},
    {"hiscomm.inp_fee_class", "fee_class_code fee_class_name"},
    {"hiscomm.price_item_class", "class_code class_name"},
    {"hiscomm.reck_item_class_dict", "class_code class_name"},
    {"hiscomm.subject_dict", "subj_code subj_name"},
    {"hiscomm.mr_fee_class_dict", "mr_fee_class_code mr_fee_class_name"},
    {"hiscomm.perform_freq", "freq_desc freq_counter freq_interval freq_interval_units"},
    {"hiscomm.administration", "administration_name administration_code charge_item_class charge_item_code"},
    {"hiscomm.perform_default_schedule", "frequency administration default_schedule"},
    {"hiscomm.charge_price_schedule", "charge_type item_class price_coeff"},
    {"hiscomm.order_class", "order_class_name"},
    {"hiscomm.nursing_class_dict", "nursing_class_name"},
    {"hiscomm.patient_status_dict", "patient_status_name"},
    {"hiscomm.clinic_item", "item_class item_code item_name input_code performed_by"},
    {"hiscomm.clinic_vs_charge",
     "clinic_item_class clinic_item_code charge_item_class charge_item_code charge_item_spec amount"},
    {"hiscomm.staff_dict", "rights login_name"},
    {"hiscomm.templet_master", "templeno name make_dept input_code ward_code"},
    {"hiscomm.templet_detail",
     "templeno item_no item_class item_code item_name item_spec item_unit amount price performed"},
    {"inpadm.patient_master", "patient_id name sex birth_date mr_no card_no"},
    {"inpadm.bed_rec", "ward_code bed_no unit action"},
    {"inpadm.pats_in_hospital", "usable_money"},
    {"ordadm.order_costs",
     "patient_id visit_id order_no order_sub_no item_no item_class item_code item_name item_spec "
     "item_unit amount price"},
    {"ordadm.order_print_record",
     "patient_id visit_id sheet_type line_no order_no order_sub_no order_text print_date"},
    {"ordadm.mise_ord_master", "MisOrdTempNo mise_name input_code ward_code"},
    {"ordadm.mise_order_costs",
     "MisOrdTempNo order_no order_sub_no item_no item_class item_code item_name item_spec item_unit "
     "amount price"},
    {"ordadm.pre_discharged_pats", "patient_id visit_id"},
    {"ordadm.template_imports",
     "patient_id visit_id new_order_no new_order_sub_no MisOrdTempNo order_no order_sub_no import_time"},
    {"phamstorenew.pham_supplier_catalog", "supplier_id supplier"},
    {"phamstorenew.material_supplier_catalog", "supplier_id supplier"},
    {"phamstorenew.presc_master",
     "presc_no patient_id visit_id presc_date presc_kind order_doctor repetition zyzz zyyf"},
    {"phamstorenew.presc_detail",
     "presc_no item_no pham_name package_spec package_unit quantity charges dosage frequency"},
    {"hiscomm.nv_schema_version", "version"},
};

// A table that cannot be queried is reported once, instead of once for each missing column. Column
// names match without regard to case.
void expectColumns(Connection& c, const ContractTable& t)
{
    QStringList have;
    try {
        have = columnsOf(c, QString::fromUtf8(t.table));
    } catch (const AppError& e) {
        ADD_FAILURE() << t.table << ": " << e.Description.toStdString();
        return;
    }
    for (const QString& col : QString::fromUtf8(t.columns).split(' ', Qt::SkipEmptyParts))
        EXPECT_TRUE(have.contains(col, Qt::CaseInsensitive)) << t.table << " lacks " << col.toStdString();
}

}  // namespace

TEST(Schema, HoldsEveryTableAndColumnThatTheProgramAndTheServersName)
{
    auto c = freshStore();
    Schema::create(*c);
    for (const ContractTable& t : kContract)
        expectColumns(*c, t);
    for (const ContractTable& t : kServerTables)
        expectColumns(*c, t);
    // A freshly created store is marked with the current version.
    EXPECT_EQ(Schema::version(*c), Schema::CurrentVersion);
}

TEST(Schema, CreatingAgainKeepsDataAndChangesNothing)
{
    auto c = freshStore();
    // A store that create has never touched reports version 0.
    EXPECT_EQ(Schema::version(*c), 0);
    Schema::create(*c);
    c->execute("INSERT INTO hiscomm.dept_dict (dept_code, dept_name, input_code, clinic_attr) VALUES ('0101', '内科', 'NK', '0')");
    const QString before = c->execute("SELECT upgraded_at FROM hiscomm.nv_schema_version").Fields(0).Text();
    const qint64 objects = count(*c, "SELECT COUNT(*) FROM hiscomm.sqlite_master");

    // The second create must keep the inserted row, add no objects to hiscomm, leave one version
    // row and keep its upgraded_at unchanged. So a current store's version row is not written
    // again.
    Schema::create(*c);

    EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM hiscomm.dept_dict"), 1);
    EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM hiscomm.sqlite_master"), objects);
    EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM hiscomm.nv_schema_version"), 1);
    EXPECT_EQ(c->execute("SELECT upgraded_at FROM hiscomm.nv_schema_version").Fields(0).Text(), before);
}

TEST(Schema, UpgradesAnOlderStoreWithoutLosingRows)
{
    // A store from before the input codes and the registers existed: one
    // table with fewer columns, no version row.
    auto c = freshStore();
    // A price_list from an older build: no fee, receipt, performed_by or input_code columns, and
    // no version row.
    c->execute("CREATE TABLE hiscomm.price_list (item_class TEXT COLLATE HISTEXT NOT NULL, item_code TEXT COLLATE HISTEXT NOT NULL, "
               "item_spec TEXT COLLATE HISTEXT NOT NULL, units TEXT COLLATE HISTEXT NOT NULL, item_name TEXT COLLATE HISTEXT, "
               "price MONEY, PRIMARY KEY (item_class, item_code, item_spec, units))");
    c->execute("INSERT INTO hiscomm.price_list (item_class, item_code, item_spec, units, item_name, price) "
               "VALUES ('C', 'C0001', '', '次', '血常规', 20.5)");

    Schema::create(*c);

    const QStringList cols = columnsOf(*c, "hiscomm.price_list");
    for (const char* col : {"fee_type_mask", "class_on_inp_rcpt", "performed_by", "input_code"})
        EXPECT_TRUE(cols.contains(col, Qt::CaseInsensitive)) << col;
    // The lookup 'c0001' finds the stored 'C0001' through the HISTEXT collation. The price 20.5
    // reads back as raw Currency 205000, and the added input_code is Null for the existing row.
    // The last check shows that create also made the tables this store lacked.
    Recordset rs = c->execute("SELECT item_name, price, input_code FROM hiscomm.price_list WHERE item_code = 'c0001'");
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.Fields("item_name").Text(), QStringLiteral("血常规"));
    EXPECT_EQ(rs.Fields("price").Cur(), Currency::fromRaw(205000));
    EXPECT_TRUE(rs.Fields("input_code").IsNull());
    EXPECT_EQ(Schema::version(*c), Schema::CurrentVersion);
    EXPECT_NO_THROW(columnsOf(*c, "ordadm.SSQYFXKJYW"));
}

TEST(Schema, RefusesAStoreOfANewerProgramAndLeavesItAlone)
{
    auto c = freshStore();
    Schema::create(*c);
    // Marks the store one version ahead and drops a table, so create has something it could
    // repair.
    c->execute("UPDATE hiscomm.nv_schema_version SET version = ?", {Schema::CurrentVersion + 1});
    c->execute("DROP TABLE exam.exam_report");

    // create refuses the store. It does not bring the dropped table back, and the newer version
    // number stays.
    EXPECT_THROW(Schema::create(*c), AppError);
    EXPECT_THROW(columnsOf(*c, "exam.exam_report"), AppError);
    EXPECT_EQ(Schema::version(*c), Schema::CurrentVersion + 1);
}

TEST(Schema, KeepsItsFilesInAFolderStore)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        // The first connection is closed at the end of this block, so the second open must find
        // the schema and the row in the folder's files.
        auto c = SqliteConnection::open(dir.path());
        Schema::create(*c);
        c->execute("INSERT INTO ordadm.mise_ord_master (MisOrdTempNo, mise_name, input_code, ward_code) VALUES ('1', '常规', 'CG', '0300')");
    }
    auto again = SqliteConnection::open(dir.path());
    EXPECT_EQ(Schema::version(*again), Schema::CurrentVersion);
    Schema::create(*again);
    EXPECT_EQ(count(*again, "SELECT COUNT(*) FROM ordadm.mise_ord_master"), 1);
}

// Text compares as on the hospital's server: no case, no trailing blanks —
// on the key columns the program and the servers look rows up by.
TEST(Schema, TextColumnsCompareWithoutCaseAndTrailingBlanks)
{
    // Each case inserts one spelling and looks the row up with another that differs in case or
    // trailing blanks. The blanks sit sometimes in the stored value ('12 ') and sometimes in the
    // literal. Exactly one row must be found each time.
    struct Case
    {
        const char* insert;
        const char* lookup;
    };
    const Case cases[] = {
        {"INSERT INTO hiscomm.global_parame_setup VALUES ('护士工作站(设置1)', '1')",
         "SELECT COUNT(*) FROM hiscomm.global_parame_setup WHERE parame_name = '护士工作站(设置1)  '"},
        {"INSERT INTO hiscomm.charge_type_dict VALUES ('Vip', 100, 0, 1)",
         "SELECT COUNT(*) FROM hiscomm.charge_type_dict WHERE charge_type_name = 'VIP '"},
        {"INSERT INTO hiscomm.staff_dict (emp_no, name, dept_code) VALUES ('n001', 'Nurse1', '0301')",
         "SELECT COUNT(*) FROM hiscomm.staff_dict WHERE emp_no = 'N001' AND name = 'NURSE1'"},
        {"INSERT INTO ordadm.miseOrders (MisOrdTempNo, order_no, order_sub_no, order_class) VALUES ('12 ', 1, 1, 'x')",
         "SELECT COUNT(*) FROM ordadm.miseOrders WHERE MisOrdTempNo = '12' AND order_class = 'X'"},
        {"INSERT INTO hiscomm.templet_master (templeno, name) VALUES ('7', 'a')",
         "SELECT COUNT(*) FROM hiscomm.templet_master WHERE templeno = '7   '"},
        {"INSERT INTO lab_db.UT_Check_Result (test_date, ybh, item_code) VALUES ('2024-03-05 07:30:00', 'sh0001', 'k')",
         "SELECT COUNT(*) FROM lab_db.UT_Check_Result WHERE ybh = 'SH0001' AND item_code = 'K'"},
    };
    auto c = freshStore();
    Schema::create(*c);
    for (const Case& k : cases) {
        c->execute(QString::fromUtf8(k.insert));
        EXPECT_EQ(count(*c, QString::fromUtf8(k.lookup)), 1) << k.lookup;
    }
    // The same rule makes a key unique without regard to case.
    EXPECT_THROW(c->execute("INSERT INTO hiscomm.charge_type_dict VALUES ('VIP', 90, 0, 2)"), AppError);
}

// The declared types decide what a reader gets: money as Currency, counts
// as integers (whole packages come from an integer division), doses as
// numbers, times as date-times.
TEST(Schema, ColumnsComeBackInTheirDeclaredKinds)
{
    // usable_quantity 25 and package_amount 10 are integers, so packs is their integer quotient,
    // 2. The retail price 0.86 comes back as raw Currency 8600, and the quantity 25.5 stays a
    // double.
    auto c = freshStore();
    Schema::create(*c);
    c->execute("INSERT INTO phamstorenew.pham_stock_table (storage, pham_code, pham_spec, package_spec, firm_id, batch_no, "
               "usable_quantity, package_amount, retail_price, quantity) VALUES ('1101', 'Y1', '1g', '1g*10', 'F1', 'B1', 25, 10, 0.86, 25.5)");
    c->execute("INSERT INTO ordadm.orders (patient_id, visit_id, order_no, order_sub_no, dosage, start_time, total_costs) "
               "VALUES ('P1', 1, 1, 1, 0.25, '2024-03-05 08:00:00', 12.3456)");

    Recordset stock = c->execute("SELECT retail_price, usable_quantity, quantity, "
                                 "usable_quantity / package_amount AS packs FROM phamstorenew.pham_stock_table");
    EXPECT_EQ(stock.Fields("retail_price").Value().value<Currency>(), Currency::fromRaw(8600));
    EXPECT_EQ(stock.Fields("usable_quantity").Value().typeId(), QMetaType::LongLong);
    EXPECT_DOUBLE_EQ(stock.Fields("quantity").Dbl(), 25.5);
    EXPECT_EQ(stock.Fields("packs").Lng(), 2);

    // visit_id reads as an integer and dosage as a number. The start time, inserted as text, comes
    // back as a QDateTime, and total_costs 12.3456 as raw Currency 123456.
    Recordset order = c->execute("SELECT visit_id, dosage, start_time, total_costs FROM ordadm.orders");
    EXPECT_EQ(order.Fields("visit_id").Value().typeId(), QMetaType::LongLong);
    EXPECT_DOUBLE_EQ(order.Fields("dosage").Dbl(), 0.25);
    EXPECT_EQ(order.Fields("start_time").Value().toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(8, 0)));
    EXPECT_EQ(order.Fields("total_costs").Value().value<Currency>(), Currency::fromRaw(123456));
}

// No table name appears twice, ignoring case. findTable accepts the name in upper case, every
// primary key column is a column of its table, and an unknown table gives nullptr.
TEST(Schema, DescribesEachTableOnce)
{
    QStringList seen;
    for (const QString& name : Schema::tableNames()) {
        EXPECT_FALSE(seen.contains(name, Qt::CaseInsensitive)) << name.toStdString();
        seen << name;
        const Schema::TableDef* t = Schema::findTable(name.toUpper());
        ASSERT_NE(t, nullptr) << name.toStdString();
        for (const QString& key : t->primaryKey)
            EXPECT_TRUE(t->hasColumn(key)) << name.toStdString() << " key " << key.toStdString();
    }
    EXPECT_EQ(Schema::findTable("hiscomm.no_such_table"), nullptr);
}

// The text form a table is written in: a type of its own with a comma in
// it stays one column, an index column keeps its order, and "unique" marks
// the index rather than naming it.
TEST(SchemaText, ReadsColumnsKeyAndIndexes)
{
    // The parts of the text form are database, table, columns, key and indexes. The type codes T,
    // Q10 and D expand to TEXT, NUMERIC(10,4) and DATETIME, while a spelled-out NUMERIC(5,1) is
    // kept whole. Indexes are separated by semicolons, and a column of an index keeps its DESC.
    const Schema::TableDef t = Schema::readTable(
        {"lab_db", "t", "a T, age NUMERIC(5,1), n Q10, d D", "a, d",
         "ix_t_age(age, n DESC); unique ix_t_n(n)"});
    ASSERT_EQ(t.columns.size(), 4);
    EXPECT_EQ(t.columns[0].type, "TEXT");
    EXPECT_EQ(t.columns[1].name, "age");
    EXPECT_EQ(t.columns[1].type, "NUMERIC(5,1)");
    EXPECT_EQ(t.columns[2].type, "NUMERIC(10,4)");
    EXPECT_EQ(t.columns[3].type, "DATETIME");
    EXPECT_EQ(t.primaryKey, QStringList({"a", "d"}));
    ASSERT_EQ(t.indexes.size(), 2);
    EXPECT_EQ(t.indexes[0].name, "ix_t_age");
    EXPECT_EQ(t.indexes[0].columns, QStringList({"age", "n DESC"}));
    EXPECT_FALSE(t.indexes[0].unique);
    EXPECT_EQ(t.indexes[1].name, "ix_t_n");
    EXPECT_TRUE(t.indexes[1].unique);
}

// A slip in a new table's text is refused when the schema is read, not
// carried into every store as a column of an unknown type.
TEST(SchemaText, RefusesATextThatDoesNotRead)
{
    // Each text breaks one rule, and readTable must throw AppError for it instead of returning a
    // table definition.
    const Schema::TableText bad[] = {
        {"hiscomm", "t", "a T, b X", "a"},            // unknown type code
        {"hiscomm", "t", "a T, b", "a"},              // column without a type
        {"hiscomm", "t", "a T, b T", "c"},            // key column the table lacks
        {"hiscomm", "t", "a T, b T", "a", "ix(c)"},   // index column the table lacks
        {"hiscomm", "t", "a T, b T", "a", "ix b"},    // index without its columns
        {"hiscomm", "t", "a T, b NUMERIC(5", "a"},   // type left open
    };
    for (const Schema::TableText& text : bad)
        EXPECT_THROW(Schema::readTable(text), AppError) << text.columns << " / " << text.key << " / " << text.indexes;
}

namespace {

// Every index of the store's databases, as "database.index", sorted.
QStringList indexesOf(Connection& c)
{
    // Reads the sqlite_master of each database the store uses, and skips indexes whose names begin
    // with sqlite_autoindex. The sort lets two stores' lists be compared as wholes.
    QStringList names;
    for (const QString& db : SqliteConnection::databaseNames()) {
        Recordset rs = c.execute(QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'index' "
                                                "AND name NOT LIKE 'sqlite_autoindex%%'")
                                     .arg(db));
        for (; !rs.Eof(); rs.MoveNext())
            names << db + u'.' + rs.Fields(0).Text();
    }
    names.sort();
    return names;
}

// A fresh in-memory store with the current schema.
std::shared_ptr<SqliteConnection> currentStore()
{
    auto c = freshStore();
    Schema::create(*c);
    return c;
}

}  // namespace

namespace {

// A store as a build of version 1 left it: complete, without the pinyin
// lookups' indexes, and marked with its version.
std::shared_ptr<SqliteConnection> versionOneStore()
{
    // Starts from a current store, drops the three pinyin indexes and sets the version to 1.
    // Everything else stays as the current schema made it.
    auto c = currentStore();
    for (const char* dropped : {"hiscomm.ix_price_list_pinyin", "hiscomm.ix_clinic_item_pinyin",
                                "phamstorenew.ix_pham_name_dict_pinyin"})
        c->execute(QStringLiteral("DROP INDEX %1").arg(QString::fromLatin1(dropped)));
    c->execute("UPDATE hiscomm.nv_schema_version SET version = 1");
    return c;
}

}  // namespace

// An older store gets what later builds added once, rows and all else as
// they were; after that its version says it is current and nothing is
// done again.
TEST(SchemaUpgrade, AnOlderStoreGetsTheIndexesItLacksOnceAndKeepsItsRows)
{
    // The index list of a current store is what the upgraded store must end with.
    const QStringList expected = indexesOf(*currentStore());
    auto c = versionOneStore();
    c->execute("INSERT INTO hiscomm.price_list (item_class, item_code, item_spec, units, item_name, input_code, price) "
               "VALUES ('E', 'E0001', '/', '次', '治疗项目0001', 'ZLXM0001', 12.5)");
    c->execute("INSERT INTO phamstorenew.pham_name_dict (pham_code, input_code, pham_name, std_indicator) "
               "VALUES ('Y0001', 'QMS', '青霉素', 1)");
    // Makes sure the store really lacks indexes, so the comparison after the upgrade proves
    // something.
    ASSERT_NE(indexesOf(*c), expected);
    EXPECT_TRUE(Schema::isOlder(*c));

    Schema::upgrade(*c);

    EXPECT_EQ(indexesOf(*c), expected);
    EXPECT_FALSE(Schema::isOlder(*c));
    EXPECT_EQ(Schema::version(*c), Schema::CurrentVersion);
    EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM hiscomm.price_list WHERE item_name = '治疗项目0001' AND price = 12.5"), 1);
    // The lookup 'qms' still finds the row stored as 'QMS', so the upgrade kept the HISTEXT
    // comparison on that column.
    EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM phamstorenew.pham_name_dict WHERE input_code = 'qms'"), 1);
}

// An index on a column an older table lacks comes with its column: a store
// is brought up whole, not just where it already fits.
TEST(SchemaUpgrade, IndexesOfColumnsAnOlderTableLacksComeWithTheirColumns)
{
    // The staff before their input codes and logins.
    auto c = versionOneStore();
    // Replaces staff_dict with one lacking input_code and login_name. The upgrade must add these
    // columns before it can build the indexes on them.
    c->execute("DROP TABLE hiscomm.staff_dict");
    c->execute("CREATE TABLE hiscomm.staff_dict (emp_no TEXT COLLATE HISTEXT NOT NULL, name TEXT COLLATE HISTEXT, "
               "dept_code TEXT COLLATE HISTEXT, PRIMARY KEY (emp_no))");
    c->execute("INSERT INTO hiscomm.staff_dict (emp_no, name, dept_code) VALUES ('N001', '周敏', '0301')");

    Schema::upgrade(*c);

    for (const char* index : {"hiscomm.ix_staff_dict_name", "hiscomm.ix_staff_dict_input", "hiscomm.ix_staff_dict_login"})
        EXPECT_TRUE(indexesOf(*c).contains(QString::fromLatin1(index))) << index;
    const QStringList columns = columnsOf(*c, "hiscomm.staff_dict");
    for (const char* column : {"input_code", "login_name"})
        EXPECT_TRUE(columns.contains(column, Qt::CaseInsensitive)) << column;
    // The existing row survives the upgrade, with Null in the added input_code.
    EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM hiscomm.staff_dict WHERE name = '周敏' AND input_code IS NULL"), 1);
}

// Rows that break a unique index fail the step as a whole: no other index
// is made, and the version stays, so the next start tries again.
TEST(SchemaUpgrade, RowsThatBreakAUniqueIndexLeaveTheStoreAsItWas)
{
    // Both patients share ward, bed and department, so the unique index among the two dropped ones
    // cannot be rebuilt over these rows.
    auto c = versionOneStore();
    c->execute("DROP INDEX inpadm.ix_pats_in_hospital_bed");
    c->execute("DROP INDEX inpadm.ix_pats_in_hospital_dept");
    for (const char* patient : {"P1", "P2"})
        c->execute("INSERT INTO inpadm.pats_in_hospital (patient_id, visit_id, ward_code, bed_no, dept_code) "
                   "VALUES (?, 1, '0300', '01', '0301')",
                   {QString::fromLatin1(patient)});
    const QStringList before = indexesOf(*c);

    EXPECT_THROW(Schema::upgrade(*c), AppError);

    // The failed upgrade leaves the index list as it was and no transaction open. It also keeps
    // version 1 and both rows.
    EXPECT_EQ(indexesOf(*c), before);
    EXPECT_FALSE(c->inTransaction());
    EXPECT_EQ(Schema::version(*c), 1);
    EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM inpadm.pats_in_hospital"), 2);
}

namespace {

// How many rows of a dictionary its name search finds for a text, as one phrase.
qint64 namesHolding(Connection& c, const char* table, const QString& text)
{
    // The search table is hiscomm.<table>_name_search. The text is wrapped in double quotes, so
    // FTS5 MATCH takes it as one phrase and does not read its blanks as operators.
    const QString search = QStringLiteral("%1_name_search").arg(QLatin1String(table));
    return count(c, QStringLiteral("SELECT COUNT(*) FROM hiscomm.%1 WHERE %1 MATCH ?").arg(search),
                 {u'"' + text + u'"'});
}

// Whether the name search holds exactly the dictionary's names (FTS5
// compares its index with its table).
void expectNameSearchesWhole(SqliteConnection& c)
{
    // Inserting 'integrity-check' into the FTS5 table's own-name column makes FTS5 check its
    // index. A rank of 1 also checks the index against the content it mirrors. A mismatch makes
    // the statement throw.
    for (const char* table : {"price_list", "clinic_item"}) {
        SCOPED_TRACE(table);
        EXPECT_NO_THROW(c.executeOwn(QStringLiteral("INSERT INTO hiscomm.%1_name_search (%1_name_search, rank)"
                                                    " VALUES ('integrity-check', 1)")
                                         .arg(QLatin1String(table))));
    }
}

}  // namespace

// The dictionaries' name searches: built and filled for an older store that
// has rows, and kept with every insert, update and delete after that.
TEST(SchemaUpgrade, TheNameSearchesAreBuiltForAnOlderStoreAndFollowTheirRows)
{
    // Only price_list and clinic_item in hiscomm have a name search. The search name keeps the
    // given spelling, case and optional dbo part included. Any other table, database or middle
    // part, or a name with no database, gives an empty string.
    EXPECT_EQ(Schema::nameSearchOf("hiscomm.dbo.price_list"), "hiscomm.dbo.price_list_name_search");
    EXPECT_EQ(Schema::nameSearchOf("HISCOMM.clinic_item"), "HISCOMM.clinic_item_name_search");
    for (const char* none : {"hiscomm.staff_dict", "price_list", "ordadm.dbo.price_list", "hiscomm.x.price_list"})
        EXPECT_TRUE(Schema::nameSearchOf(QString::fromLatin1(none)).isEmpty()) << none;

    auto c = currentStore();
    for (const char* table : {"price_list", "clinic_item"}) {
        const QString search = QStringLiteral("hiscomm.%1_name_search").arg(QLatin1String(table));
        // Drops both search tables with their added, removed and changed triggers, and sets the
        // version to 3. The rows inserted next then have no search entries until the upgrade
        // builds them.
        c->executeOwn(QStringLiteral("DROP TABLE %1; DROP TRIGGER %1_added; DROP TRIGGER %1_removed;"
                                     " DROP TRIGGER %1_changed")
                          .arg(search));
    }
    c->execute("UPDATE hiscomm.nv_schema_version SET version = 3");
    c->execute("INSERT INTO hiscomm.price_list (item_class, item_code, item_spec, units, item_name, input_code)"
               " VALUES ('E', 'E0001', '/', '次', '治疗项目0001', 'ZLXM0001'), ('E', 'E0002', '/', '次', 'Abc Def', 'AD')");
    c->execute("INSERT INTO hiscomm.clinic_item (item_class, item_code, item_name, input_code)"
               " VALUES ('E', 'E0001', '静脉输液', 'JMSY')");
    ASSERT_TRUE(Schema::isOlder(*c));

    Schema::upgrade(*c);

    EXPECT_FALSE(Schema::isOlder(*c));
    expectNameSearchesWhole(*c);
    // Text from the middle of a name is found. Case is folded, so "BC D" finds "Abc Def", but the
    // blank inside still has to match.
    EXPECT_EQ(namesHolding(*c, "price_list", "项目00"), 1);
    EXPECT_EQ(namesHolding(*c, "price_list", "BC D"), 1);  // case folded, blanks inside kept
    EXPECT_EQ(namesHolding(*c, "clinic_item", "脉输液"), 1);

    // After the upgrade, the triggers follow each change. A renamed row is no longer found under
    // its old name, a change of the key leaves the name findable, and a name set to NULL drops out
    // of the search.
    c->execute("INSERT INTO hiscomm.price_list (item_class, item_code, item_spec, units, item_name)"
               " VALUES ('E', 'E0003', '/', '次', '换药项目')");
    c->execute("UPDATE hiscomm.price_list SET item_name = '治疗甲' WHERE item_code = 'E0001'");
    c->execute("UPDATE hiscomm.price_list SET item_name = 'ABC DEF  ' WHERE item_code = 'E0002'");  // case, blanks
    c->execute("UPDATE hiscomm.price_list SET item_code = 'E0009' WHERE item_code = 'E0003'");      // the key
    c->execute("UPDATE hiscomm.clinic_item SET item_name = NULL");
    expectNameSearchesWhole(*c);
    EXPECT_EQ(namesHolding(*c, "price_list", "项目00"), 0);
    EXPECT_EQ(namesHolding(*c, "price_list", "治疗甲"), 1);
    EXPECT_EQ(namesHolding(*c, "price_list", "药项目"), 1);
    EXPECT_EQ(namesHolding(*c, "price_list", "def  "), 1);
    EXPECT_EQ(namesHolding(*c, "clinic_item", "脉输液"), 0);

    // Deleted rows leave the search, and the one row that remains, E0001 under its new name, is
    // still found.
    c->execute("DELETE FROM hiscomm.price_list WHERE item_code IN ('E0002', 'E0009')");
    c->execute("DELETE FROM hiscomm.clinic_item");
    expectNameSearchesWhole(*c);
    EXPECT_EQ(namesHolding(*c, "price_list", "abc"), 0);
    EXPECT_EQ(namesHolding(*c, "price_list", "药项目"), 0);
    EXPECT_EQ(namesHolding(*c, "price_list", "治疗甲"), 1);
}
