// The demo hospital's rows that depend on nothing: dictionaries, settings,
// departments, staff. One entry a table (see FixedRows).

#include "db/DemoHospitalRows.h"

namespace DemoData {

namespace {

const FixedRows kRows[] = {
    // The nurse-station switches and settings as a ward that charges,
    // verifies and prints through this program would have them; the charge
    // sheet checks the money before it saves (设置3 = 0).
    {"hiscomm.global_parame_setup", "parame_name, parame_value",
     "护士工作站(计价单)|0\n"
     "护士工作站(医嘱删除)|0\n"
     "护士工作站(医嘱校对)|0\n"
     "护士工作站(计价单执行科室)|0\n"
     "护士工作站(计价单冲红)|1\n"
     "护士工作站(医嘱作废)|0\n"
     "护士工作站(处方新增)|0\n"
     "护士工作站(处方作废)|0\n"
     "护士工作站(停医嘱)|0\n"
     "护士工作站(医嘱打印)|0\n"
     "护士工作站(材料计价)|1\n"
     "护士工作站(输液卡打印单人打一页)|0\n"
     "护士工作站(医嘱提交时间)|1\n"
     "护士工作站(出院通知)|0\n"
     "护士工作站(设置1)|0\n"
     "护士工作站(设置2)|1\n"
     "护士工作站(设置3)|0\n"
     "医嘱打印显示病案号|1\n"
     "州医保智能处方审核接口|0\n"
     "住院病人费率来源|0"},

    // Rate source 1 and 2 read these; a Null coefficient counts as 1.
    {"hiscomm.charge_price_schedule", "charge_type, item_class, price_coeff",
     "公费|A|0.9\n"
     "公费|C|0.8\n"
     "城镇医保|E|0.95\n"
     "自费|A|1\n"
     "济困|Z|"},

    {"hiscomm.dept_dict", "dept_code, dept_name, input_code, clinic_attr",
     "0300|内科病区|NKBQ|2\n"
     "0301|内科一|NKY|0\n"
     "0302|内科二|NKE|0\n"
     "0400|外科病区|WKBQ|2\n"
     "0401|外科|WK|0\n"
     "1101|西药房|XYF|1\n"
     "1102|中药房|ZYF|1\n"
     "1201|检验科|JYK|1\n"
     "1202|放射科|FSK|1\n"
     "1301|手术室|SSS|1"},

    {"hiscomm.dept_vs_ward", "dept_code, ward_code",
     "0301|0300\n"
     "0302|0300\n"
     "0401|0400"},

    {"hiscomm.staff_dict", "emp_no, name, dept_code, input_code, job, rights, login_name",
     "D001|张建国|0301|ZJG|医生||zhangjianguo\n"
     "D002|李明|0301|LM|医生||liming\n"
     "D003|王芳|0302|WF|医生||wangfang\n"
     "D004|赵强|0302|ZQ|医生||zhaoqiang\n"
     "D005|钱勇|1202|QY|医生||qianyong\n"
     "N001|周敏|0301|ZM|护士|HF|zhoumin\n"
     "N002|刘娟|0301|LJ|护士||liujuan\n"
     "N003|陈静|0302|CJ|护士|H|chenjing\n"
     "N004|杨丽|0302|YL|护士|F|yangli\n"
     "Y001|吴刚|1101|WG|药师||wugang\n"
     "J001|李检|1201|LJ|技师||lijian"},

    {"hiscomm.reck_item_class_dict", "class_code, class_name, serial_no",
     "R01|药品|1\n"
     "R02|医技|2\n"
     "R03|治疗|3\n"
     "R04|手术|4\n"
     "R05|护理|5\n"
     "R06|其他|6"},

    {"hiscomm.subject_dict", "subj_code, subj_name, serial_no",
     "S01|药品收入|1\n"
     "S02|医疗收入|2\n"
     "S03|其他收入|3"},

    {"hiscomm.mr_fee_class_dict", "mr_fee_class_code, mr_fee_class_name, serial_no",
     "M01|西药费|1\n"
     "M02|中成药费|2\n"
     "M03|实验室诊断费|3\n"
     "M04|影像学诊断费|4\n"
     "M05|治疗费|5\n"
     "M06|手术费|6\n"
     "M07|护理费|7\n"
     "M08|其他费|8"},

    {"hiscomm.inp_fee_class", "fee_class_code, fee_class_name, serial_no",
     "01|西药费|1\n"
     "02|中成药费|2\n"
     "03|化验费|3\n"
     "04|检查费|4\n"
     "05|治疗费|5\n"
     "06|手术费|6\n"
     "07|护理费|7\n"
     "08|膳食费|8\n"
     "09|床位费|9\n"
     "10|其他费|10"},

    {"hiscomm.order_class", "order_class_name, serial_no",
     "药品|1\n"
     "处置|2\n"
     "检查|3\n"
     "化验|4\n"
     "手术|5\n"
     "护理|6\n"
     "膳食|7\n"
     "其它|8"},

    {"hiscomm.nursing_class_dict", "nursing_class_name, serial_no",
     "特级护理|1\n"
     "一级护理|2\n"
     "二级护理|3\n"
     "三级护理|4"},

    {"hiscomm.patient_status_dict", "patient_status_name, serial_no",
     "一般|1\n"
     "病重|2\n"
     "病危|3"},

    // Routes bring the charges of a treatment clinic item; oral drugs bring none.
    {"hiscomm.administration",
     "administration_code, administration_name, charge_item_class, charge_item_code, serial_no",
     "01|静脉滴注|E|E0001|1\n"
     "02|肌肉注射|E|E0002|2\n"
     "03|皮下注射|E|E0003|3\n"
     "04|口服|||4\n"
     "05|雾化吸入|E|E0004|5\n"
     "06|静脉注射|E|E0009|6"},

    {"hiscomm.perform_default_schedule", "frequency, administration, default_schedule",
     "qd|口服|08\n"
     "bid|口服|08-16\n"
     "tid|口服|08-12-16\n"
     "qn|口服|21\n"
     "qd|静脉滴注|08\n"
     "bid|静脉滴注|08-20\n"
     "q8h|静脉滴注|08-16-24\n"
     "q12h|静脉滴注|08-20\n"
     "tid|皮下注射|07-11-17"},

    {"hiscomm.ZYB_VS_His", "YYCode, DClass, ybcode, ybname",
     "Y0001|甲|XJ01CEP001|青霉素注射剂\n"
     "Y0002|乙|XJ01DDT002|头孢曲松注射剂\n"
     "Y0003|甲|XB05BBL003|氯化钠注射剂\n"
     "Y0010|乙|XA10ABY010|胰岛素注射剂\n"
     "C0001|甲|250101001|血细胞分析\n"
     "C0003|甲|250302001|葡萄糖测定\n"
     "D0001|甲|210102001|X线摄影\n"
     "E0001|甲|120400001|静脉输液\n"
     "H0002|甲|110900002|Ⅰ级护理\n"
     "QT001|甲|110200001|床位费"},

    {"phamstorenew.pham_supplier_catalog", "supplier_id, supplier",
     "F001|国药控股医药有限公司\n"
     "F002|华润医药商业有限公司\n"
     "F003|九州通医药有限公司"},

    {"phamstorenew.material_supplier_catalog", "supplier_id, supplier",
     "M001|威高集团有限公司\n"
     "M002|康德莱医疗器械有限公司"},

    // Charge-sheet templates of the ward; their items come from the price list.
    {"hiscomm.templet_master", "templeno, name, make_dept, input_code, ward_code",
     "1|静脉输液|0301|JMSY|0300\n"
     "2|入院常规检查|0302|RYCGJC|0300"},

    // The ward's order templates; their orders are the patient builder's.
    {"ordadm.mise_ord_master", "MisOrdTempNo, mise_name, input_code, ward_code",
     "1|肺炎常规|FYCG|0300\n"
     "2|糖尿病常规|TNBCG|0300\n"
     "12|术后常规|SHCG|0300"},

    // Laboratory items and the warning ranges of the critical-value query.
    {"lab_db.UT_DICT_Items", "item_code, item_name",
     "K|钾\n"
     "NA|钠\n"
     "GLU|葡萄糖\n"
     "HGB|血红蛋白\n"
     "PLT|血小板"},

    {"lab_db.UT_System_config_info", "kind, string_1, string_2, string_3, number_1, number_2",
     "comm_result_warn|SH|K||0|2.8\n"
     "comm_result_warn|SH|K||6.2|99\n"
     "comm_result_warn|SH|GLU||0|2.8\n"
     "comm_result_warn|SH|GLU||22.2|99\n"
     "comm_result_warn|XC|HGB||0|50\n"
     "comm_result_warn|XC|PLT|2|0|20"},
};

// A lab panel ordered as one item, and free-text items of 其它.
const FixedRows kLaterClinicRows[] = {
    {"hiscomm.clinic_item", "item_class, item_code, item_name, input_code, performed_by",
     "C|C9001|生化全套|SHQT|1201\n"
     "Z|Z0001|今日出院|JRCY|\n"
     "Z|Z0002|转科|ZK|"},
    {"hiscomm.clinic_vs_charge",
     "clinic_item_class, clinic_item_code, serial_no, charge_item_class, charge_item_code, charge_item_spec, amount",
     "C|C9001|1|C|C0002|/|1\n"
     "C|C9001|2|C|C0004|/|1\n"
     "C|C9001|3|C|C0003|/|1"},
};

}  // namespace

std::span<const FixedRows> fixedRows()
{
    return kRows;
}

std::span<const FixedRows> laterClinicRows()
{
    return kLaterClinicRows;
}

}  // namespace DemoData
