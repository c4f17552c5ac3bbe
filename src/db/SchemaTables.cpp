// Every table of the embedded store, in creation order. A new table or
// column is a line here; Schema.cpp creates what a store lacks.

#include "db/SchemaTables.h"

namespace Schema {

namespace {

const TypeCode kTypeCodes[] = {
    {"T", "TEXT"},
    {"S", "SMALLINT"},
    {"I", "INTEGER"},
    {"M", "MONEY"},
    {"Q", "NUMERIC(12,4)"},   // quantities
    {"Q10", "NUMERIC(10,4)"}, // doses
    {"L", "NUMERIC(18,4)"},   // laboratory values
    {"P", "NUMERIC(6,2)"},    // percentages
    {"D", "DATETIME"},
    {"R", "REAL"},            // single-precision values of the servers
};

const TableText kTables[] = {
    // ---------------------------------------------------------------- hiscomm

    // One row: the schema version this store was last brought up to.
    {"hiscomm", "nv_schema_version",
     "id I, version I, upgraded_at D",
     "id"},

    {"hiscomm", "global_parame_setup",
     "parame_name T, parame_value T",
     "parame_name"},

    {"hiscomm", "charge_type_dict",
     "charge_type_name T, charge_price_indicator P, color_property I, serial_no I",
     "charge_type_name"},

    // input_code: pinyin initials the price-item input lookups search. The
    // pinyin index holds a class's items already in the order the lookup
    // lists them, with every column it reads or matches, so that it neither
    // sorts nor visits the table.
    {"hiscomm", "price_list",
     "item_class T, item_code T, item_spec T, item_name T, units T, price M, fee_type_mask S, "
     "class_on_outp_rcpt T, class_on_inp_rcpt T, subj_code T, class_on_reckoning T, class_on_mr T, "
     "performed_by T, input_code T",
     "item_class, item_code, item_spec, units",
     "ix_price_list_code(item_code); ix_price_list_input(input_code); "
     "ix_price_list_pinyin(item_class, input_code, item_code, item_spec, item_name)"},

    // job: "医生", "护士" …; rights: the user's right letters ("H" red reversal,
    // "F" non-positive quantities, "D" deleting charges others entered); login_name: the account a user starts the
    // program under, so start-up can find the current user.
    {"hiscomm", "staff_dict",
     "emp_no T, name T, dept_code T, input_code T, job T, rights T, login_name T",
     "emp_no",
     "ix_staff_dict_name(name); ix_staff_dict_input(input_code); ix_staff_dict_login(login_name)"},

    // clinic_attr: "0" clinical department, "1" medical-technical or
    // pharmacy, "2" ward. No column may be called emp_no or name: the
    // operator lookup joins this table to staff_dict and names both bare.
    {"hiscomm", "dept_dict",
     "dept_code T, dept_name T, input_code T, clinic_attr T",
     "dept_code",
     "ix_dept_dict_input(input_code)"},

    {"hiscomm", "ZYB_VS_His",
     "YYCode T, DClass T, ybcode T, ybname T",
     "YYCode"},

    // One row: the hospital's name and its warning and minimum money amounts.
    {"hiscomm", "hospital_config",
     "Hospital T, Alert_Limit M, Stop_Limit M",
     "Hospital"},

    // Which ward a department's patients lie in (one ward per department).
    {"hiscomm", "dept_vs_ward",
     "dept_code T, ward_code T",
     "dept_code",
     "ix_dept_vs_ward_ward(ward_code)"},

    // The dictionaries below carry serial_no: the list order their readers show.
    {"hiscomm", "inp_fee_class",
     "fee_class_code T, fee_class_name T, serial_no I",
     "fee_class_code"},
    {"hiscomm", "price_item_class",
     "class_code T, class_name T, serial_no I",
     "class_code"},
    {"hiscomm", "reck_item_class_dict",
     "class_code T, class_name T, serial_no I",
     "class_code"},
    {"hiscomm", "subject_dict",
     "subj_code T, subj_name T, serial_no I",
     "subj_code"},
    {"hiscomm", "mr_fee_class_dict",
     "mr_fee_class_code T, mr_fee_class_name T, serial_no I",
     "mr_fee_class_code"},

    // freq_interval_units: "周", "日", "小时" or "分钟".
    {"hiscomm", "perform_freq",
     "freq_desc T, freq_counter S, freq_interval S, freq_interval_units T, serial_no I",
     "freq_desc"},

    // charge_item_class/charge_item_code: the clinic item whose linked charges
    // the route brings (see clinic_vs_charge); an empty code brings none.
    {"hiscomm", "administration",
     "administration_code T, administration_name T, charge_item_class T, charge_item_code T, serial_no I",
     "administration_code",
     "unique ix_administration_name(administration_name)"},

    // The execution schedule proposed for a frequency given by a route.
    {"hiscomm", "perform_default_schedule",
     "frequency T, administration T, default_schedule T",
     "frequency, administration"},

    // price_coeff may be Null: its reader then takes 1.
    {"hiscomm", "charge_price_schedule",
     "charge_type T, item_class T, price_coeff R",
     "charge_type, item_class"},

    {"hiscomm", "order_class",
     "order_class_name T, serial_no I",
     "order_class_name"},
    {"hiscomm", "nursing_class_dict",
     "nursing_class_name T, serial_no I",
     "nursing_class_name"},
    {"hiscomm", "patient_status_dict",
     "patient_status_name T, serial_no I",
     "patient_status_name"},

    // item_class is the order-class letter (A drugs, with the drug code as
    // item_code); performed_by the performing department, blank for none.
    {"hiscomm", "clinic_item",
     "item_class T, item_code T, item_name T, input_code T, performed_by T",
     "item_class, item_code",
     "ix_clinic_item_input(input_code); ix_clinic_item_pinyin(item_class, input_code, item_code, item_name)"},

    // The charges a clinic item brings, in serial_no order; amount is the
    // quantity per execution. A line of class A/B names the drug itself.
    {"hiscomm", "clinic_vs_charge",
     "clinic_item_class T, clinic_item_code T, serial_no S, charge_item_class T, charge_item_code T, "
     "charge_item_spec T, amount Q",
     "clinic_item_class, clinic_item_code, serial_no"},

    // Charge-sheet templates of a ward (read as templeno, Name, MakeDept,
    // input_Code) and their items (item_no is read as NO, performed is the
    // performing department code).
    {"hiscomm", "templet_master",
     "templeno T, name T, make_dept T, input_code T, ward_code T",
     "templeno",
     "ix_templet_master_ward(ward_code)"},
    {"hiscomm", "templet_detail",
     "templeno T, item_no S, item_class T, item_code T, item_name T, item_spec T, item_unit T, amount Q, "
     "price M, performed T",
     "templeno, item_no"},

    // ----------------------------------------------------------------- medrec

    {"medrec", "ZNSF_JBXX",
     "AKC190 T, AKC191 T, AAC003 T, AAC004 T, AAC006 T, AAC017 T, AAC002 T, AAA028 T, AAE141 T, AAE140 T, "
     "AKC021 T, AKC194 T, AAE030 T, AAE031 T, AKA130 T, AAZ532 T, AAE376 T, AAZ307 T, AAE386 T, AAZ263 T, "
     "AAZ570 T, APE150 T",
     "AKC190"},

    // row_no keeps the diagnoses of one visit key in their sending order.
    {"medrec", "ZNSF_ZDXX",
     "AKC190 T, row_no I, AKA174 T, AKA015 T, AKA120 T, AKA121 T, AAZ263 T, AAC003 T, AKA016 T, AKA019 T",
     "AKC190, row_no"},

    // ----------------------------------------------------------------- ordadm

    {"ordadm", "orders",
     "patient_id T, visit_id S, order_no S, order_sub_no S, repeat_indicator S, order_class T, "
     "order_text T, order_code T, dosage Q10, dosage_unit T, administration T, frequency T, freq_detail T, "
     "start_time D, stop_time D, order_status S, billing_attr S, total_costs M, app_no T, stop_nurse T, "
     "up_time D, ordered_by T, XZYY S, doctor T, nurse T, stop_doctor T, duration S, duration_units T, "
     "freq_counter S, freq_interval S, freq_interval_units T, perform_schedule T, performed_by T, "
     "dose_per_unit Q10, enter_date_time D",
     "patient_id, visit_id, order_no, order_sub_no",
     "ix_orders_start(start_time)"},

    // Charge lines stored with a patient order; item_no numbers them from 1
    // in stored order, charge_flag is the seventh field of the line ("0").
    {"ordadm", "order_costs",
     "patient_id T, visit_id S, order_no S, order_sub_no S, item_no S, item_class T, item_code T, "
     "item_name T, item_spec T, item_unit T, amount Q, price M, charge_flag T",
     "patient_id, visit_id, order_no, order_sub_no, item_no"},

    {"ordadm", "miseOrders",
     "MisOrdTempNo T, order_no S, order_sub_no S, repeat_indicator S, order_class T, order_text T, "
     "dosage Q10, dosage_unit T, administration T, frequency T, order_code T, freq_counter S, "
     "freq_interval S, freq_interval_units T, freq_detail T, perform_schedule T, duration S, "
     "duration_units T, billing_attr S, performed_by T, dose_per_unit Q10, start_time D, "
     "enter_date_time D, doctor T, ordered_by T",
     "MisOrdTempNo, order_no, order_sub_no"},

    // Order-template masters of a ward: number (text), name, input code.
    {"ordadm", "mise_ord_master",
     "MisOrdTempNo T, mise_name T, input_code T, ward_code T",
     "MisOrdTempNo",
     "ix_mise_ord_master_ward(ward_code)"},

    // Charge lines of a template order, laid out as order_costs.
    {"ordadm", "mise_order_costs",
     "MisOrdTempNo T, order_no S, order_sub_no S, item_no S, item_class T, item_code T, item_name T, "
     "item_spec T, item_unit T, amount Q, price M, charge_flag T",
     "MisOrdTempNo, order_no, order_sub_no, item_no"},

    // Template orders imported as a patient's orders: which entered order
    // came of which, and when, so that two workstations importing the same
    // template for the same patient never enter one of its orders twice.
    {"ordadm", "template_imports",
     "patient_id T, visit_id S, new_order_no S, new_order_sub_no S, MisOrdTempNo T, order_no S, "
     "order_sub_no S, import_time D",
     "patient_id, visit_id, new_order_no, new_order_sub_no",
     "ix_template_imports_order(patient_id, visit_id, MisOrdTempNo, order_no, order_sub_no)"},

    {"ordadm", "SSQYFXKJYW",
     "ItemNO I, PatientID T, VisitID S, Name T, BedNO T, Surger T, SDate D, EDate D, PhamName T, Dose T, "
     "Frequency T, CXSJ D, CXR T, YHQK T, BZ T, PhamCode T, DeptCode T",
     "PatientID, VisitID, ItemNO",
     "ix_ssqyfxkjyw_dept(DeptCode, SDate)"},

    // Order-sheet lines already on paper: sheet_type 0 long-term / 1
    // temporary, line_no the order line (1 …, as the printing window counts
    // them; a long text's further sheet lines are its line's), order_text
    // empty for a line that was skipped; print_mark and mark1..mark3 hold the printing
    // program's constant arguments as it sends them.
    {"ordadm", "order_print_record",
     "patient_id T, visit_id S, sheet_type S, line_no S, order_no S, order_sub_no S, order_text T, "
     "print_date D, print_mark R, mark1 T, mark2 T, mark3 T",
     "patient_id, visit_id, sheet_type, line_no"},

    // A row means the doctor has ordered the patient's discharge.
    {"ordadm", "pre_discharged_pats",
     "patient_id T, visit_id S, discharge_order_time D, doctor T",
     "patient_id, visit_id"},

    // ---------------------------------------------------------------- inpbill

    {"inpbill", "inp_bill_detail",
     "patient_id T, visit_id S, item_no I, item_class T, item_name T, item_code T, item_spec T, amount Q, "
     "unit T, ordered_by T, performed_by T, costs M, charges M, operator_no T, billing_time D, "
     "inp_class T, rcpt_no T, item_red_no I, order_no S, order_sub_no S, price M",
     "patient_id, visit_id, item_no",
     "ix_inp_bill_detail_time(patient_id, visit_id, billing_time); "
     "ix_inp_bill_detail_billing(billing_time); "
     "ix_inp_bill_detail_order(patient_id, visit_id, order_no, order_sub_no)"},

    // ----------------------------------------------------------------- inpadm

    // Current in-patients. Valid money (可用金额) is not stored: it is
    // prepayments − total_charges. usable_money is the overdraft (透支金额)
    // the account may run; alert_limit/stop_limit −9999 mean the hospital's
    // amounts. No column may be called perform_flag, result_status,
    // patient_source or req_dept: the examination query names them bare.
    {"inpadm", "pats_in_hospital",
     "patient_id T, visit_id S, ward_code T, bed_no T, dept_code T, admission_date_time D, diagnosis T, "
     "nursing_class T, patient_condition T, doctor_in_charge T, operating_date D, charge_type T, "
     "prepayments M, total_charges M, usable_money M, settled_indicator S, alert_limit M, stop_limit M",
     "patient_id, visit_id",
     "unique ix_pats_in_hospital_bed(ward_code, bed_no); ix_pats_in_hospital_dept(dept_code)"},

    // Name, sex ("男"/"女"), birth date, medical record and card numbers.
    {"inpadm", "patient_master",
     "patient_id T, name T, sex T, birth_date D, mr_no T, card_no T",
     "patient_id"},

    // The beds of a ward in display order (serial_no), occupied or not;
    // unit and action are listed with the bed.
    {"inpadm", "bed_rec",
     "ward_code T, bed_no T, serial_no I, unit T, action T",
     "ward_code, bed_no"},

    // ------------------------------------------------------------------- exam

    // Only exam_no may occur in both examination tables: the query selects
    // both with a star.
    {"exam", "exam_appoints",
     "exam_no T, patient_id T, visit_id S, report_date D, perform_flag T, patient_source T, req_dept T, "
     "name T, sex T, birth_date D, exam_sub_class T",
     "exam_no",
     "ix_exam_appoints_date(report_date); ix_exam_appoints_patient(patient_id, visit_id)"},

    {"exam", "exam_report",
     "exam_no T, result_date D, result_status T, exam_para T, reporter T, JSRName T, Memo T",
     "exam_no"},

    // ----------------------------------------------------------- phamstorenew

    // No column may share a name with the stock columns that the drug
    // queries name bare (storage, package_*, retail_price, supply_ind), nor
    // with the order columns of the antibacterial query.
    {"phamstorenew", "pham_basic_info",
     "pham_code T, pham_spec T, pham_name T, pham_unit T, pham_form T, toxi_property T, "
     "material_property T, market_supply T, price_property T, drug_use_level T, supply_level T, "
     "manage_level T, price_ratio R, price_rate R, dose_per_unit Q10, dose_unit T, iisgmp_drug S, "
     "inopresc_drug S, medicare_class T, qt_class T, stop_date D",
     "pham_code, pham_spec"},

    // storage: the pharmacy's department code; quantities in smallest units,
    // package_amount smallest units per package (both integers so that whole
    // packages come from an integer division); retail, purchase and trade
    // prices per smallest unit; undivide "true" for a drug that is not split.
    {"phamstorenew", "pham_stock_table",
     "storage T, pham_code T, pham_spec T, package_spec T, package_amount I, package_unit T, firm_id T, "
     "batch_no T, usable_quantity I, quantity Q, retail_price M, purchase_price M, trade_price M, "
     "pr_rate P, supply_ind S, batch_time T, pack_spec1 Q10, pack_unit1 T, pack_spec2 Q10, pack_unit2 T, "
     "expire_date D, location T, undivide T",
     "storage, pham_code, pham_spec, package_spec, firm_id, batch_no",
     "ix_pham_stock_drug(pham_code, pham_spec)"},

    // Input codes of a drug: pham_name is the name listed under the code,
    // std_indicator 1 for the drug's own name, 0 for an alias.
    {"phamstorenew", "pham_name_dict",
     "pham_code T, input_code T, pham_name T, std_indicator S",
     "pham_code, input_code",
     "ix_pham_name_dict_input(input_code); "
     "ix_pham_name_dict_pinyin(input_code, pham_code, std_indicator DESC, pham_name)"},

    // Dispensed prescriptions: presc_kind "1" Chinese medicine, "0" western;
    // repetition the number of doses (剂数); zyzz/zyyf the Chinese-medicine
    // main symptom and usage; dispensary the pharmacy's department code.
    {"phamstorenew", "presc_master",
     "presc_no T, patient_id T, visit_id S, presc_date D, presc_kind T, order_doctor T, repetition S, "
     "zyzz T, zyyf T, dispensary T, dept_code T",
     "presc_no",
     "ix_presc_master_patient(patient_id, presc_date)"},

    // Lines of a prescription; dosage and frequency as written (用量, 用法).
    {"phamstorenew", "presc_detail",
     "presc_no T, item_no S, pham_code T, pham_spec T, pham_name T, package_spec T, package_unit T, "
     "quantity Q, charges M, dosage T, frequency T",
     "presc_no, item_no"},

    // Drug suppliers (supplier_id is what stock lines carry as firm_id) and
    // material suppliers.
    {"phamstorenew", "pham_supplier_catalog",
     "supplier_id T, supplier T",
     "supplier_id"},
    {"phamstorenew", "material_supplier_catalog",
     "supplier_id T, supplier T",
     "supplier_id"},

    // ----------------------------------------------------------------- lab_db

    {"lab_db", "UT_Check_Result",
     "test_date D, ybh T, item_code T, test_value L, test_value2 T, text_range T, text_danwei T, "
     "text_note T, code_standart T, out_order I",
     "test_date, ybh, item_code"},
    {"lab_db", "UT_DICT_Items",
     "item_code T, item_name T",
     "item_code"},
    // string_3 empty text means any patient kind; number_1 is part of the
    // key so that one item can have a low and a high warning range.
    {"lab_db", "UT_System_config_info",
     "kind T, string_1 T, string_2 T, string_3 T, number_1 L, number_2 L",
     "kind, string_1, string_2, string_3, number_1"},
    {"lab_db", "UT_Check_Patient",
     "date_test D, ybh T, patient_code T, name T, sex T, age NUMERIC(5,1), age_flag T, clinic_zd T, "
     "require_bq T, checker T, remark_info T, patient_kind I, date_report D, require_doctor T, "
     "require_bm T, bed_no T, reporter T, kind T",
     "date_test, ybh",
     "ix_ut_check_patient_bm(require_bm, date_test)"},
    {"lab_db", "ut_check_result_again",
     "test_date D, ybh T, item_code T, again_times I, test_value L, test_value2 T",
     "test_date, ybh, item_code, again_times"},
    {"lab_db", "ut_check_result_other",
     "test_date D, ybh T, item_code T, value2 T, rq D, value4 T, value5 T",
     "test_date, ybh, item_code"},
    {"lab_db", "ut_system_message",
     "date_send D, ybh T, reader T, read_time D, read_jsj T, flag_level T",
     "date_send, ybh"},
};

}  // namespace

std::span<const TableText> tableTexts()
{
    return kTables;
}

std::span<const TypeCode> typeCodes()
{
    return kTypeCodes;
}

}  // namespace Schema
