/*
 * Builds the text of a critical-value query as one string, so that a test can compare it with the
 * statement the program sends. The fixed part joins the results to item names, to warning ranges
 * in the config rows, to the patients and to their messages. The two dates and the optional
 * department are spliced in as quoted literals, and the ordering is added last.
 */
#pragma once

#include <QString>

// The critical laboratory values statement of the critical-value query, as the
// program sends it in the hospital's dialect, between two test dates and, when
// a department is given, for that department only.
inline QString labStatement(const QString& first, const QString& last, const QString& dept)
{
    // A row passes when the config row is of kind comm_result_warn and the test value lies between
    // its Number_1 and Number_2, bounds included. The first two characters of YBH must equal
    // String_1, and String_3 must be the patient's kind or empty. The message must have flag_level
    // '2', and Patient_Kind must not be 1. The dates close the between clause as text: with first
    // A and last B, the fixed part ends with between 'A' And 'B').
    QString s = QStringLiteral(
        "SELECT UT_Check_Result.Test_Date,UT_Check_Result.YBH,UT_Check_Result.Item_Code,UT_DICT_Items.item_name,"
        "(case UT_Check_Result.Test_Value2 when null then cast (UT_Check_Result.test_value as char (20))  when '' then cast (UT_Check_Result.test_value as char(20)) else UT_Check_Result.test_value2 end )  as testvalue,"
        "(select(case test_value2 when null then cast(test_value as char (20))  when '' then cast (test_value as char (20)) else test_value2 end)"
        "from ut_check_result_again where test_date = UT_Check_Result.Test_Date and ybh = UT_Check_Result.YBH and item_code =UT_Check_Result.Item_Code and again_times = 1) as fcjg,"
        "UT_Check_Result.Text_range,UT_Check_Result.Text_Danwei,UT_Check_Result.Text_Note,UT_Check_Result.Code_Standart,UT_Check_Result.Out_Order,"
        "UT_System_config_info.Number_1,UT_System_config_info.Number_2,UT_Check_Patient.Patient_Code,UT_Check_Patient.Name,UT_Check_Patient.sex,"
        "(Case When UT_Check_Patient.age Is Null Then '' Else RTrim ( Convert ( char, ut_check_patient.age )  )  End )  + ( Case When UT_Check_Patient.age Is Null Or ut_check_patient.age_flag Is Null Then '' Else LTrim ( RTrim ( ut_check_patient.age_flag))End) As age,"
        "UT_Check_Patient.clinic_zd,UT_Check_Patient.Patient_Kind,UT_Check_Patient.date_report,UT_Check_patient.require_doctor,UT_Check_patient.require_bm,UT_Check_patient.require_bq,"
        "UT_Check_patient.bed_no,UT_Check_patient.reporter,UT_Check_patient.checker,ut_check_patient.remark_info,"
        "(select value2 from ut_check_result_other where test_date = UT_Check_Result.Test_Date and ybh = UT_Check_Result.YBH and item_code = UT_Check_Result.Item_Code) as jsr,"
        "(select rq from ut_check_result_other where test_date = UT_Check_Result.Test_Date and ybh = UT_Check_Result.YBH and item_code = UT_Check_Result.Item_Code) as jssj,"
        "(select value4 from ut_check_result_other where test_date = UT_Check_Result.Test_Date and ybh = UT_Check_Result.YBH and item_code = UT_Check_Result.Item_Code) as jyr,"
        "(select value5 from ut_check_result_other where test_date = UT_Check_Result.Test_Date and ybh = UT_Check_Result.YBH and item_code =  UT_Check_Result.Item_Code) as tel_bgr,"
        "ut_system_message.reader , ut_system_message.read_time, ut_system_message.read_jsj"
        " FROM UT_Check_Result,UT_DICT_Items,UT_System_config_info,UT_Check_Patient left outer join ut_system_message"
        " on lab_db..ut_system_message.date_send = UT_Check_Patient.date_test and ut_system_message.ybh = UT_Check_Patient.ybh"
        " Where (UT_Check_Result.Item_Code = UT_DICT_Items.Item_Code) And (UT_Check_Result.Item_Code = UT_System_config_info.String_2) And (UT_Check_Result.ybh = UT_Check_Patient.ybh)"
        " and (UT_Check_Result.Test_Date = UT_Check_Patient.Date_test) and ((UT_System_config_info.Kind = 'comm_result_warn') AND (UT_Check_Result.Test_Value is not null)"
        " AND (UT_Check_Result.Test_Value >= ut_system_config_info.number_1 AND UT_Check_Result.Test_Value <= ut_system_config_info.number_2)"
        " AND left ( UT_Check_Result.YBH,2) = ut_system_config_info.string_1) And (ut_system_config_info.String_3 = ut_check_patient.kind or isnull (ut_system_config_info.String_3,'' ) = '')"
        " and ut_system_message.flag_level = '2' and UT_Check_Patient.Patient_Kind<>1"
        " and (UT_Check_Result.test_date between '") + first + "' And '" + last + "')";
    // An empty department adds no filter, so the rows of every department stay; any other text is
    // compared, quoted, with require_bm.
    if (!dept.isEmpty())
        s += " and UT_Check_patient.require_bm = '" + dept + "'";
    // The ordering goes after the department clause, so it ends the statement whether or not that
    // clause was added.
    return s + " order by UT_Check_Result.test_date";
}
