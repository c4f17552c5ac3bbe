// The demo hospital's rows that hang on patients, as text: who the fixed
// patients are, their orders, the templates' orders, and the rows of the
// other tables that name a patient. The forms are described in
// DemoHospitalRows.h; the code that reads them only repeats them over the
// roster and the days of a stay.

#include "db/DemoHospitalRows.h"

namespace DemoData {

namespace {

// The patients whose situation the windows are shown with (see Demo:: in
// DemoHospital.h): each money case, the insured, the young, the discharged,
// the settled. Columns: name, sex, birth, department, charge type, nursing
// class, condition, doctor, nurse, diagnosis, diet, admitted, wanted valid
// money, settled, own warning and minimum amounts (empty: the hospital's),
// usable money, operated (empty: not operated).
const char kFixedPatients[] =
    "王建华|男|1958-03-12|0301|自费|一级护理|病重|张建国|周敏|社区获得性肺炎|I0001|d6 09:00|5000|0|||0|\n"
    "李秀英|女|1965-07-08|0301|城镇医保|二级护理|一般|李明|刘娟|2型糖尿病|I0003|d10 09:10|3000|0|||0|\n"
    "张志强|男|2002-12-31|0302|新合|一级护理|一般|王芳|陈静|急性阑尾炎|I0001|d4 09:20|8000|0|||0|d2 09:30\n"
    "刘桂兰|女|1949-11-30|0301|自费|一级护理|病危|张建国|刘娟|慢性心力衰竭|I0001|d15 09:30|300|0|||0|\n"
    "陈国庆|男|1972-10-01|0302|自费|二级护理|一般|赵强|陈静|高血压病3级|I0002|d20 09:40|-120|0|||0|\n"
    "杨淑珍|女|1955-05-20|0301|自费|三级护理|一般|李明|刘娟|慢性阻塞性肺疾病|I0001|d12 09:50|1200|0|||0|\n"
    "黄明|男|1980-02-29|0302|公费|二级护理|一般|王芳|陈静|上消化道出血|I0001|d30 09:00|2500|1|1000|200|2000|\n"
    "赵丽娟|女|1990-06-15|0301|济困|三级护理|一般|张建国|刘娟|支气管哮喘|I0001|d3 09:10|4000|0|||0|";

// Orders of the ward's patients, in the order they are numbered.
const char kPatientOrders[] =
    // Nursing and diet for everyone: the item the patient's own class and
    // diet name, under its own name.
    "all|L|H|{nursing}||a+1h|2|qd|H:{nursing}:1\n"
    "all|L|I|{diet}||a+1h|2|qd|I:{diet}:1\n"
    // The first patient: every class and every status, a main order with a
    // sub-order, today's new and stopped orders, a self-brought drug, an
    // antibacterial that was stopped.
    "0|L|A|Y0003|0.9%氯化钠注射液 250ml|a+2h|2|bid|A:Y0003:1:250ml, E:E0001:1, E:E0007:1||250 ml 250 静脉滴注|08-20\n"
    "0|+|A|Y0001|青霉素 80万U||||A:Y0001:2:80万U||160 万U 80\n"
    "0|L|A|Y0002|头孢曲松钠 1g|a+2h|2|qd|A:Y0002:2:1g, E:E0001:1, E:E0007:1|stop d0 08:00|2 g 1 静脉滴注\n"
    "0|L|A|Y0006|硝苯地平片 10mg|d0 09:30|1|tid|A:Y0006:1:10mg*100片||10 mg 10 口服|08-12-16\n"
    "0|L|E|E0005|持续低流量吸氧|a+3h|2|qd|E:E0005:1:鼻导管|cancel d1 15:00|||3\n"
    "0|T|C|C0001|血常规|a+1h|3|st|C:C0001:1\n"
    "0|T|C|C9001|生化全套|d0 08:10|1|st|C:C0002:1, C:C0004:1, C:C0003:1\n"
    "0|T|D|D0001|胸部正位片|d1 10:00|2|st|D:D0001:1\n"
    "0|T|E|E0006|导尿|d2 11:00|1|st|E:E0006:1|cancel d2 11:30\n"
    "0|T|F|F0002|清创缝合术|d3 14:00|3|st|F:F0002:1\n"
    "0|T|A|Y0007|地西泮注射液 10mg|d2 22:00|3|st|A:Y0007:1:2ml:10mg, E:E0002:1||10 mg 10 肌肉注射\n"
    "0|L|A|Y0005|阿莫西林胶囊 0.25g|a+4h|2|tid|||0.5 g 0.25 口服||2|饭后服\n"  // brought by the patient
    "0|T|Z|QT003|病历工本费|a+1h|3|st|Z:QT003:1\n"
    // Everyone else: an infusion (with penicillin on every second patient)
    // and a blood count.
    "others|L|A|Y0004|5%葡萄糖注射液 500ml|a+2h|2|qd|A:Y0004:1:500ml, E:E0001:1, E:E0007:1||500 ml 500 静脉滴注|08\n"
    "others-odd|+|A|Y0001|青霉素 160万U||||A:Y0001:1:160万U||160 万U 160\n"
    "others|T|C|C0001|血常规|a+1h|3|st|C:C0001:1\n"
    // The insured patient pays her insulin herself.
    "1|L|A|Y0010|胰岛素注射液 8U|a+5h|2|qd|A:Y0010:1:10ml:400U||8 U 400 皮下注射|||早餐前30分钟|1\n"
    "1|T|C|C0003|血糖|d0 06:30|1|st|C:C0003:1\n"
    "2|T|F|F0001|阑尾切除术|op|3|st|F:F0001:1\n"
    "2|L|A|Y0002|头孢曲松钠 1g|op-1h|2|bid|A:Y0002:2:1g, E:E0001:1, E:E0007:1|stop d0 07:30|2 g 1 静脉滴注\n"
    "3|L|E|E0005|持续低流量吸氧|a+1h|2|qd|E:E0005:1:鼻导管\n"
    "5|T|Z|Z0001|今日出院|d0 09:00|2|st|||||3\n"
    "later-third|T|D|D0002|心电图|d0 08:00+k|1|st|D:D0002:1";

// The orders a long stay adds to the middle patient, repeated in turn until
// he has as many as asked; they start today, a little apart (the start
// column stays empty), so no night's charges hang on them.
const char kLongStayOrders[] =
    "long|L|A|Y0004|5%葡萄糖注射液 500ml||2|qd|A:Y0004:1:500ml||1 支 1 静脉滴注\n"
    "long|+|A|Y0001|青霉素 80万U||||A:Y0001:2:80万U||160 万U 80\n"
    "long|T|C|C0001|血常规||3|st|C:C0001:1|stop s+1h\n"
    "long|L|E|E0005|持续低流量吸氧||3|qd|E:E0005:1:鼻导管|stop s+1h\n"
    "long|T|D|D0002|心电图||1|st|D:D0002:1\n"
    "long|L|A|Y0006|硝苯地平片 10mg||1|tid|A:Y0006:1:10mg*100片||1 支 1 静脉滴注\n"
    "long|+|A|Y0001|青霉素 80万U||||A:Y0001:2:80万U||160 万U 80\n"
    "long|T|E|E0006|导尿||4|st|E:E0006:1|cancel s+30m\n"
    "long|L|H|H0002|一级护理||4|qd|H:H0002:1|cancel s+30m\n"
    "long|T|A|Y0007|地西泮注射液 10mg||2|st|A:Y0007:1:2ml:10mg||1 支 1 静脉滴注";

// The ward's order templates (their names are fixed rows), keyed by the
// template's number; made a month ago.
const char kTemplateOrders[] =
    "1|L|H|H0003|二级护理|d30 10:00|1|qd|H:H0003:1\n"
    "1|L|A|Y0003|0.9%氯化钠注射液 250ml|d30 10:00|1|bid|A:Y0003:1:250ml, E:E0001:1, E:E0007:1||250 ml 250 静脉滴注\n"
    "1|+|A|Y0001|青霉素 160万U||||A:Y0001:1:160万U||160 万U 160\n"
    "1|T|C|C0001|血常规|d30 10:00|1|st|C:C0001:1\n"
    "1|T|D|D0001|胸部正位片|d30 10:00|1|st|D:D0001:1\n"
    "2|L|I|I0003|糖尿病饮食|d30 10:00|1|qd|I:I0003:1\n"
    "2|T|C|C0003|血糖|d30 10:00|1|st|C:C0003:1\n"
    // Insulin comes in vials that are not split: a long-term order of it
    // is not billed by the order (不计价), as the editors and the import
    // make it.
    "2|L|A|Y0010|胰岛素注射液 8U|d30 10:00|1|qd|||8 U 400 皮下注射||3\n"
    "12|L|H|H0002|一级护理|d30 10:00|1|qd|H:H0002:1\n"
    "12|L|E|E0005|持续低流量吸氧|d30 10:00|1|qd|E:E0005:1:鼻导管\n"
    "12|L|A|Y0002|头孢曲松钠 1g|d30 10:00|1|bid|A:Y0002:2:1g, E:E0001:1, E:E0007:1||2 g 1 静脉滴注";

// Items a scaled store's extra bill lines are taken from, in turn (the
// generated price items follow them).
const char kBillFillers[] = "C:C0001, C:C0003, D:D0002, E:E0002, E:E0003, E:E0004, E:E0009, H:H0003, I:I0001, Z:QT002";

// Items of the ward's charge-sheet templates, by template number.
const char kChargeTemplates[] =
    "1|E:E0001:1, E:E0007:1, A:Y0003:1:250ml\n"
    "2|C:C0001:1, C:C0002:1, D:D0001:1, D:D0002:1";

// Clinic items that charge more or other than their own price item: an
// infusion brings its giving set; oxygen goes by the nasal tube, an amount
// of 0 meaning one per execution.
const char kClinicCharges[] =
    "E0001|E:E0001:1, E:E0007:1\n"
    "E0005|E:E0005:0:鼻导管";

const PatientTexts kTexts{kFixedPatients, kPatientOrders,  kLongStayOrders, kTemplateOrders,
                          kBillFillers,   kChargeTemplates, kClinicCharges};

const FixedRows kPatientRows[] = {
    // Discharge ordered.
    {"ordadm.pre_discharged_pats", "patient_id, visit_id, discharge_order_time, doctor",
     "5|{id}|1|{d0 09:00}|{doctor}"},

    // Order-sheet lines already printed for the first patient's long-term sheet.
    {"ordadm.order_print_record",
     "patient_id, visit_id, sheet_type, line_no, order_no, order_sub_no, order_text, print_date, print_mark, "
     "mark1, mark2, mark3",
     "0|{id}|1|0|1|1|1|{nursing}|{d1 00:00}|0|0|0|0\n"
     "0|{id}|1|0|2|2|1|普食|{d1 00:00}|0|0|0|0\n"
     "0|{id}|1|0|3|3|1|0.9%氯化钠注射液 250ml|{d1 00:00}|0|0|0|0\n"
     "0|{id}|1|0|4|3|2|青霉素 80万U|{d1 00:00}|0|0|0|0"},

    // Perioperative antibacterial register of the operated patient.
    {"ordadm.SSQYFXKJYW",
     "ItemNO, PatientID, VisitID, Name, BedNO, Surger, SDate, EDate, PhamName, Dose, Frequency, CXSJ, CXR, "
     "YHQK, BZ, PhamCode, DeptCode",
     "2|1|{id}|1|{name}|{bed}|阑尾切除术|{op-1h}|{d0 07:30}|头孢曲松钠|2g|bid|1900-01-01 00:00:00||愈合||Y0002|"
     "{dept}"},

    // Insurance registration and diagnoses of the insured patient (visit key
    // = patient id followed by the visit number).
    {"medrec.ZNSF_JBXX",
     "AKC190, AKC191, AAC003, AAC004, AAC006, AAC017, AAC002, AAA028, AAE141, AAE140, AKC021, AKC194, "
     "AAE030, AAE031, AKA130, AAZ532, AAE376, AAZ307, AAE386, AAZ263, AAZ570, APE150",
     "1|{id}1|ZY{id}|{name}|2|{birth#yyyyMMdd}|01|ID{id}|001|01|310|11|{admitted#yyyyMMdd}|"
     "{admitted#yyyyMMdd}||21||||内科一|D002||"},
    {"medrec.ZNSF_ZDXX",
     "AKC190, row_no, AKA174, AKA015, AKA120, AKA121, AAZ263, AAC003, AKA016, AKA019",
     "1|{id}1|1|1|1|E11.900|2型糖尿病|D002|李明|1|{admitted#yyyyMMdd}\n"
     "1|{id}1|2|2|1|I10.x00|高血压|D002|李明|0|{admitted#yyyyMMdd}"},

    // Examinations: reported ward cases, one not yet final, one out-patient
    // and one of a patient who has left (listed without a bed).
    {"exam.exam_appoints",
     "exam_no, patient_id, visit_id, report_date, perform_flag, patient_source, req_dept, name, sex, "
     "birth_date, exam_sub_class",
     "0|E0001|{id}|1|{d1 10:00}|1|病房|{dept}|{name}|{sex}|{birth}|胸部正位片\n"
     "2|E0002|{id}|1|{d0 08:00}|1|病房|{dept}|{name}|{sex}|{birth}|腹部B超\n"
     "1|E0003|{id}|1|{d1 09:00}|1|病房|{dept}|{name}|{sex}|{birth}|心电图\n"
     "-|E0004|P9001|1|{d0 11:00}|1|门诊|0301|郑小燕|女|1988-04-02 00:00:00|胸部正位片\n"
     "-|E0005|P9002|1|{d1 15:00}|1|病房|0301|冯大海|男|1951-09-09 00:00:00|腹部B超"},
    {"exam.exam_report", "exam_no, result_date, result_status, exam_para, reporter, JSRName, Memo",
     "0|E0001|{d1 11:30}|D|右下肺野见片状模糊影，考虑肺炎|钱勇|{nurse}|已通知{doctor} {d1 11:40#MM-dd HH:mm}\n"
     "2|E0002|{d0 09:30}|E|阑尾区未见明显积液|钱勇|{nurse}|已通知{doctor} {d0 09:40#MM-dd HH:mm}\n"
     "1|E0003|{d1 10:30}|C|窦性心律|钱勇|{nurse}|已通知{doctor} {d1 10:40#MM-dd HH:mm}\n"
     "-|E0004|{d0 12:30}|D|心肺未见明显异常|钱勇|刘娟|已通知张建国 {d0 12:40#MM-dd HH:mm}\n"
     "-|E0005|{d1 16:30}|D|肝胆胰脾未见异常|钱勇|刘娟|已通知张建国 {d1 16:40#MM-dd HH:mm}"},

    // Laboratory: critical values of the ward's patients and cases the
    // query must leave out (out-patient kind 1, a normal value, an item
    // without a warning range); one sample not yet read, one of a patient
    // whose age is unknown.
    {"lab_db.UT_Check_Patient",
     "date_test, ybh, patient_code, name, sex, age, age_flag, clinic_zd, require_bq, checker, remark_info, "
     "patient_kind, date_report, require_doctor, require_bm, bed_no, reporter, kind",
     "0|{d1 07:30}|SH0001|{id}|{name}|{sexcode}|{age}|岁|{diagnosis}|0300|李检||2|{d1 09:00}|{doctor}|{dept}|{bed}|李检|2\n"
     "1|{d0 07:30}|SH0002|{id}|{name}|{sexcode}|{age}|岁|{diagnosis}|0300|李检||8|{d0 09:00}|{doctor}|{dept}|{bed}|李检|8\n"
     "3|{d1 08:30}|XC0001|{id}|{name}|{sexcode}||岁|{diagnosis}|0300|李检||2|{d1 10:00}|{doctor}|{dept}|{bed}|李检|2\n"
     "-|{d0 09:30}|SH0003|P9001|郑小燕|2|36|岁|咳嗽|0300|李检||1|{d0 11:00}|张建国|0301||李检|1\n"
     "4|{d0 08:30}|SH0004|{id}|{name}|{sexcode}|{age}|岁|{diagnosis}|0300|李检||2|{d0 10:00}|{doctor}|{dept}|{bed}|李检|2"},
    {"lab_db.UT_Check_Result",
     "test_date, ybh, item_code, test_value, test_value2, text_range, text_danwei, text_note, code_standart, "
     "out_order",
     "0|{d1 07:30}|SH0001|K|6.8|||mmol/L|||1\n"
     "0|{d1 07:30}|SH0001|NA|138|||mmol/L|||2\n"
     "1|{d0 07:30}|SH0002|GLU|1.9|||mmol/L|||1\n"
     "3|{d1 08:30}|XC0001|HGB|45|||mmol/L|||1\n"
     "3|{d1 08:30}|XC0001|PLT|150|||mmol/L|||2\n"
     "-|{d0 09:30}|SH0003|K|7.0|||mmol/L|||1\n"
     "4|{d0 08:30}|SH0004|GLU|25.6|||mmol/L|||1\n"
     "4|{d0 08:30}|SH0004|K|4.2|||mmol/L|||2"},
    {"lab_db.ut_system_message", "date_send, ybh, reader, read_time, read_jsj, flag_level",
     "0|{d1 07:30}|SH0001|{nurse}|{d1 09:10}|NURSE-PC|2\n"
     "1|{d0 07:30}|SH0002|{nurse}|{d0 09:10}|NURSE-PC|2\n"
     "3|{d1 08:30}|XC0001|{nurse}|{d1 10:10}|NURSE-PC|2\n"
     "-|{d0 09:30}|SH0003|刘娟|{d0 11:10}|NURSE-PC|2\n"
     "4|{d0 08:30}|SH0004||||2"},
    {"lab_db.ut_check_result_again", "test_date, ybh, item_code, again_times, test_value, test_value2",
     "0|{d1 07:30}|SH0001|K|1|6.6|"},
    {"lab_db.ut_check_result_other", "test_date, ybh, item_code, value2, rq, value4, value5",
     "0|{d1 07:30}|SH0001|K|周敏|{d1 09:10}|李检|8001"},

    // Dispensed prescriptions: a western one and a Chinese-medicine one.
    {"phamstorenew.presc_master",
     "presc_no, patient_id, visit_id, presc_date, presc_kind, order_doctor, repetition, zyzz, zyyf, "
     "dispensary, dept_code",
     "0|100001|{id}|1|{d1 10:00}|0|{doctor}|1|||1101|{dept}\n"
     "1|100002|{id}|1|{d0 09:00}|1|{doctor}|7|气阴两虚|水煎服，日一剂，分两次温服|1102|{dept}"},
    {"phamstorenew.presc_detail",
     "presc_no, item_no, pham_code, pham_spec, pham_name, package_spec, package_unit, quantity, charges, "
     "dosage, frequency",
     "0|100001|1|Y0005|0.25g*24粒|阿莫西林胶囊|0.25g*24粒|盒|2|7.20|0.5g|tid\n"
     "0|100001|2|Y0006|10mg*100片|硝苯地平片|10mg*100片|瓶|1|5.00|10mg|tid\n"
     "1|100002|1|ZC002|10g*20袋|板蓝根颗粒|10g*20袋|包|1|15.00|10g|bid\n"
     "1|100002|2|ZC001|27mg*180丸|复方丹参滴丸|27mg*180丸|瓶|1|25.20|270mg|tid"},
};

}  // namespace

const PatientTexts& patientTexts()
{
    return kTexts;
}

std::span<const FixedRows> patientRows()
{
    return kPatientRows;
}

}  // namespace DemoData
