/*
 * Checks SqlTranslator, which turns the server's SQL dialect into text the SQLite store runs,
 * first as text and then by running it. Parameterised cases compare translate() output for names,
 * functions, string joins, TOP, old *= outer joins and lock hints. The malformed-FROM cases
 * require the server's own error from both translate() and rewriteOuterJoins(). A columnsOf
 * callback tells translate() which columns hold dates, so literals compared with them are
 * rewritten and the positions of the ? markers bound to them come back in dateParameters.
 * ProgramStatements fills an in-memory store from kTables and kRows before each test and runs the
 * dialect text through its execute().
 */
#include "db/SqlTranslator.h"
#include "db/SqliteConnection.h"
#include "platform/AppError.h"
#include "support/LabStatement.h"
#include "support/Utf8.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// ---- translation as text --------------------------------------------------------------------

struct TextCase
{
    const char* what;
    const char* input;
    const char* expected;
};

// gtest prints a parameter through a PrintTo found next to its type, so a failing case shows its
// label, not its bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.what; }

// Three suites feed this fixture. In LockHints a WITH list is dropped only when every item in it
// is a lock hint, whether it follows a table or an alias, sits before a bracket or touches the
// next word. Its blanks go with it, and one blank stays only where a word follows. A WITH that
// opens a common table expression, a list holding index(...) and text inside a literal all stay.
// With a TOP in the same statement, the hints go and LIMIT comes last.
class Translation : public ::testing::TestWithParam<TextCase>
{
};

// The translation is made from the text's own characters: it must hold
// nothing of them once the text is changed or gone.
SqlTranslator::Translation translateThenOverwrite(const char* input,
                                                  const SqlTranslator::ColumnsOf& columnsOf = {})
{
    QString sql = u8(input);
    SqlTranslator::Translation t = SqlTranslator::translate(sql, columnsOf);
    // fill() keeps the length and changes every character, so a view into the old characters would
    // read # signs rather than the statement.
    sql.fill(u'#');
    return t;
}

// A + becomes || when an operand is a string literal, a trim call, a cast to a character type or a
// CASE yielding text. It stays between numbers, sums, bracketed names and a CASE yielding numbers.
// TOP n moves to LIMIT n at the end of its own query, which inside a sub-query is before its
// closing bracket. Old *= joins become left outer joins whose ON clause is built from them. A
// WHERE left empty disappears, and a *= under OR is left as written.
TEST_P(Translation, GivesSqliteText)
{
    // Only the SQL text is compared; DateLiterals checks date parameters. In KeywordsInAnyCase,
    // TOP, LEFT, ISNULL, CONVERT and WITH (NOLOCK) are rewritten whatever their case. Words one
    // letter off, such as tip, lift and isnil, stay as names, and so do the bracketed [top] and
    // [left].
    EXPECT_EQ(translateThenOverwrite(GetParam().input).sql, u8(GetParam().expected));
}

// The lab statement's age column: two CASE expressions joined with '+'.
const char* kAgeIn =
    "(Case When UT_Check_Patient.age Is Null Then '' Else RTrim ( Convert ( char, ut_check_patient.age )  )  End )  "
    "+ ( Case When UT_Check_Patient.age Is Null Or ut_check_patient.age_flag Is Null Then '' Else LTrim ( RTrim ( "
    "ut_check_patient.age_flag))End) As age";
// Convert ( char, x ) becomes CAST( x AS TEXT), and the blank before its closing bracket stays
// before AS. The + between the two CASE expressions, whose branches yield text, becomes ||.
const char* kAgeOut =
    "(Case When UT_Check_Patient.age Is Null Then '' Else RTrim ( CAST( ut_check_patient.age  AS TEXT)  )  End )  "
    "|| ( Case When UT_Check_Patient.age Is Null Or ut_check_patient.age_flag Is Null Then '' Else LTrim ( RTrim ( "
    "ut_check_patient.age_flag))End) As age";

// ExaminationReportsKeepAppointmentsWithoutABed runs this same input on the store and checks its
// rows.
const char* kExamIn =
    "select a.* ,b.* ,c.bed_no from exam.dbo.exam_appoints a,EXAM.dbo.exam_report b,inpadm.dbo.pats_in_hospital c"
    " where a.exam_no=b.exam_no and a.patient_id*=c.patient_id and a.visit_id*=c.visit_id And PerForm_flag='1' "
    " and (Result_Status='D' Or Result_Status='E') and patient_source='病房'"
    " and (a.report_date between '2024-03-05 00:00:00' And '2024-03-05 23:59:59')"
    " and req_dept = '0301'"
    " order by b.result_date";
// The two *= conditions on c leave the WHERE and become the ON clause of a left outer join that
// takes c's place in the FROM list. The "and" before them goes too, while the remaining conditions
// keep their own connectives. The double blank before the "and" after PerForm_flag comes out
// single, and each dbo owner is dropped.
const char* kExamOut =
    "select a.* ,b.* ,c.bed_no from exam.exam_appoints a,EXAM.exam_report b left outer join "
    "inpadm.pats_in_hospital c on a.patient_id=c.patient_id and a.visit_id=c.visit_id where "
    "a.exam_no=b.exam_no And PerForm_flag='1' and (Result_Status='D' Or Result_Status='E') and "
    "patient_source='病房' and (a.report_date between '2024-03-05 00:00:00' And '2024-03-05 23:59:59') "
    "and req_dept = '0301' order by b.result_date";

// Owners: only a dbo middle part (in any case, bracketed or quoted) or an empty one is dropped. A
// four-part column name keeps only table.column, while x.dbo.y.* only loses its dbo. A dbo that
// comes first or last, follows an expression's closing bracket or has nothing after its dot stays,
// as do other owners and five-part chains. Functions: isnull becomes ifnull, left(x,n) becomes
// substr(x,1,n) but LEFT JOIN stays, CONVERT becomes CAST, and an N prefix is dropped. Literals
// and comments are never rewritten.
INSTANTIATE_TEST_SUITE_P(
    DialectFeatures, Translation,
    ::testing::Values(
        TextCase{"three-part name", "select * from hiscomm.dbo.charge_type_dict",
                 "select * from hiscomm.charge_type_dict"},
        TextCase{"bracketed names",
                 "SELECT emp_no,b.dept_name FROM [hiscomm].[dbo].[staff_dict] a,[hiscomm].[dbo].[dept_dict] b ",
                 "SELECT emp_no,b.dept_name FROM [hiscomm].[staff_dict] a,[hiscomm].[dept_dict] b "},
        TextCase{"bracketed update", "update [ordadm].[dbo].[orders] set XZYY=1",
                 "update [ordadm].[orders] set XZYY=1"},
        TextCase{"default owner", "select * from phamstorenew..pham_name_dict",
                 "select * from phamstorenew.pham_name_dict"},
        TextCase{"column through db..table",
                 " on lab_db..ut_system_message.date_send = UT_Check_Patient.date_test",
                 " on ut_system_message.date_send = UT_Check_Patient.date_test"},
        TextCase{"column through db.dbo.table", "select x.dbo.t.c from x.dbo.t", "select t.c from x.t"},
        TextCase{"mixed case kept", "Select * from ordAdm.dbo.Orders Where Visit_ID = 1",
                 "Select * from ordAdm.Orders Where Visit_ID = 1"},
        TextCase{"dbo kept where it is no owner", "select dbo.x, a.dbo from t", "select dbo.x, a.dbo from t"},
        TextCase{"names after a dot that ends no name, and chains of five parts",
                 "select (a).dbo.b, x.dbo.y.*, p..q., a.b.c.d.e, w.dbo.t.c from t",
                 "select (a).dbo.b, x.y.*, p.q., a.b.c.d.e, t.c from t"},
        TextCase{"several owners dropped in one statement, each among others kept",
                 "select db..t.c, x, [d].[DBO].[t].c, d.\"dbo\".t, e.own.t, [dbo].a from db.dbo.t, [d]..[t] where z.dbo.",
                 "select t.c, x, [t].c, d.t, e.own.t, [dbo].a from db.t, [d].[t] where z.dbo."},
        TextCase{"an owner dropped at the very end", "delete from x.dbo.t", "delete from x.t"},
        TextCase{"getdate stays a call", "and inf.Stop_date>getdate()", "and inf.Stop_date>getdate()"},
        TextCase{"isnull, with a numeric plus inside",
                 "select isnull(max(ItemNO)+1,1) as ItemNO from ordadm.dbo.SSQYFXKJYW",
                 "select ifnull(max(ItemNO)+1,1) as ItemNO from ordadm.SSQYFXKJYW"},
        TextCase{"left", "AND left ( UT_Check_Result.YBH,2) = ut_system_config_info.string_1",
                 "AND substr ( UT_Check_Result.YBH,1,2) = ut_system_config_info.string_1"},
        TextCase{"left join is no function", "from a left outer join b on a.x=b.x left join c on 1=1",
                 "from a left outer join b on a.x=b.x left join c on 1=1"},
        TextCase{"convert to char", "RTrim ( Convert ( char, ut_check_patient.age )  )",
                 "RTrim ( CAST( ut_check_patient.age  AS TEXT)  )"},
        TextCase{"convert to varchar(n) and int",
                 "select convert(varchar(10), a), convert(int, '12') from t",
                 "select CAST( a AS TEXT), CAST( '12' AS INTEGER) from t"},
        TextCase{"cast to char stays", "cast (UT_Check_Result.test_value as char (20))",
                 "cast (UT_Check_Result.test_value as char (20))"},
        TextCase{"plus between CASE expressions", kAgeIn, kAgeOut},
        TextCase{"plus with a literal", "select 'No.' + code + '号' from t", "select 'No.' || code || '号' from t"},
        TextCase{"plus with a trim call", "select rtrim(a) + b from t", "select rtrim(a) || b from t"},
        TextCase{"plus with cast to char", "select cast(a as varchar(10)) + b from t",
                 "select cast(a as varchar(10)) || b from t"},
        TextCase{"numeric plus untouched",
                 "select stk.Retail_Price*stk.Package_Amount+1, (a + b), sum(x)+1 from t",
                 "select stk.Retail_Price*stk.Package_Amount+1, (a + b), sum(x)+1 from t"},
        TextCase{"CASE yielding numbers untouched", "select (case when a=1 then 2 else 3 end) + 1 from t",
                 "select (case when a=1 then 2 else 3 end) + 1 from t"},
        TextCase{"literals never altered",
                 "select * from t where x = 'a.dbo.b + isnull(left(c,1)) *= db..t' and y = '--'",
                 "select * from t where x = 'a.dbo.b + isnull(left(c,1)) *= db..t' and y = '--'"},
        TextCase{"quote inside a literal", "where n = 'O''Brien.dbo.x'", "where n = 'O''Brien.dbo.x'"},
        TextCase{"comments kept", "select 1 -- hiscomm.dbo.t\n/* a.dbo.b */ from x.dbo.y",
                 "select 1 -- hiscomm.dbo.t\n/* a.dbo.b */ from x.y"},
        TextCase{"Unicode literal prefix", "where a = N'中文'", "where a = '中文'"},
        TextCase{"simple case when null kept as it is",
                 "(case UT_Check_Result.Test_Value2 when null then 1 when '' then 2 else 3 end )",
                 "(case UT_Check_Result.Test_Value2 when null then 1 when '' then 2 else 3 end )"},
        TextCase{"top", "select top 5 * from t order by x", "select * from t order by x LIMIT 5"},
        TextCase{"top in a sub-query", "select * from t where x in (select top 1 y from u order by y)",
                 "select * from t where x in (select y from u order by y LIMIT 1)"},
        TextCase{"old outer joins", "select * from a, b, c where a.x=b.x and a.p*=c.p and a.v*=c.v",
                 "select * from a, b left outer join c on a.p=c.p and a.v=c.v where a.x=b.x"},
        TextCase{"old outer join as the whole WHERE", "select * from a, c where a.p*=c.p order by a.p",
                 "select * from a left outer join c on a.p=c.p order by a.p"},
        TextCase{"examination statement", kExamIn, kExamOut},
        TextCase{"old outer join under OR left alone", "select * from a, c where a.p*=c.p or a.q=1",
                 "select * from a, c where a.p*=c.p or a.q=1"}));

// A writer's check reads with SQL Server's lock hints; the same text runs on
// the store, which holds everything from BEGIN, with the hints dropped.
INSTANTIATE_TEST_SUITE_P(
    LockHints, Translation,
    ::testing::Values(
        TextCase{"after the table", "select * from ordadm.dbo.orders with (updlock, holdlock) where order_no = ?",
                 "select * from ordadm.orders where order_no = ?"},
        TextCase{"after an alias, any case, no blanks",
                 "Select o.* from [ordAdm].[dbo].[Orders] o WITH(UPDLOCK,HOLDLOCK) Where o.Patient_Id = ?",
                 "Select o.* from [ordAdm].[Orders] o Where o.Patient_Id = ?"},
        TextCase{"each table of a join",
                 "select * from a with (nolock) join b with (rowlock, xlock) on a.x=b.x",
                 "select * from a join b on a.x=b.x"},
        TextCase{"at the end and before a bracket",
                 "select * from t where x in (select y from u with (holdlock)) and z in (select y from u with (updlock))",
                 "select * from t where x in (select y from u) and z in (select y from u)"},
        TextCase{"right before the next word", "select * from t with (updlock)where x=1",
                 "select * from t where x=1"},
        TextCase{"with a TOP", "select top 1 * from t with (updlock, holdlock) order by x",
                 "select * from t order by x LIMIT 1"},
        TextCase{"a common table expression is no hint", "with x (a) as (select 1) select a from x",
                 "with x (a) as (select 1) select a from x"},
        TextCase{"a list that is not all lock hints is kept", "select * from t with (index(ix_t))",
                 "select * from t with (index(ix_t))"},
        TextCase{"inside a literal", "select 'with (updlock)' from t", "select 'with (updlock)' from t"}));

// The words that call for a rewrite are found in any case.
INSTANTIATE_TEST_SUITE_P(
    KeywordsInAnyCase, Translation,
    ::testing::Values(
        TextCase{"upper case", "SELECT TOP 3 LEFT(a,2), ISNULL(b,0), CONVERT(INT, c) FROM t WITH (NOLOCK)",
                 "SELECT substr(a,1,2), ifnull(b,0), CAST( c AS INTEGER) FROM t LIMIT 3"},
        TextCase{"mixed case", "Select Top 1 Left(a,2), IsNull(b,0), Convert(Int, c) From t With (NoLock)",
                 "Select substr(a,1,2), ifnull(b,0), CAST( c AS INTEGER) From t LIMIT 1"},
        TextCase{"words of the same lengths and letters are no keywords",
                 "select tip, wits, lift, isnil, insect, convect, betwixt, [top], [left](a,2) from t",
                 "select tip, wits, lift, isnil, insect, convect, betwixt, [top], [left](a,2) from t"}));

// For the server, the comma between a and b becomes cross join, so a, which the ON clause names,
// is part of the join chain that ends in c. The store form in DialectFeatures keeps the comma: a,
// b left outer join c.
TEST(Translator, OuterJoinsForSqlServerKeepTheOnClauseInScope)
{
    EXPECT_EQ(SqlTranslator::rewriteOuterJoins(
                  u8("select * from a, b, c where a.x=b.x and a.p*=c.p"), SqlTranslator::JoinStyle::SqlServer),
              u8("select * from a cross join b left outer join c on a.p=c.p where a.x=b.x"));
    // Nothing else changes for the server: names and functions stay T-SQL.
    const QString plain = u8("select isnull(a,1) from hiscomm.dbo.t where x = 'y'");
    // Text without *= passes through unchanged, its three-part name and isnull included.
    EXPECT_EQ(SqlTranslator::rewriteOuterJoins(plain, SqlTranslator::JoinStyle::SqlServer), plain);
}

// ---- malformed FROM lists ---------------------------------------------------------------------

struct MalformedCase
{
    const char* what;
    const char* input;
    const char* near;  // the token the error names
};

void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.what; }

// Fixture for the malformed-FROM cases; each case is checked on both paths.
class MalformedFromList : public ::testing::TestWithParam<MalformedCase>
{
};

// An empty entry in the FROM list of a statement with old outer joins is
// refused as the server refuses it, for the store and for the server alike:
// the joins are not built round an entry that is not there.
TEST_P(MalformedFromList, IsRefusedWithTheServersError)
{
    const QString sql = u8(GetParam().input);
    // The expected message is the case's token followed by a fixed suffix, so near ',' expects the
    // text ',' 附近有语法错误。
    const QString expected = u8(GetParam().near) + u8(" 附近有语法错误。");
    // Runs one path and requires an AppError with the SQL error number and exactly that message.
    // Returning normally is a failure, and any other exception type escapes to gtest.
    const auto expectRefused = [&](const std::function<void()>& run, const char* path) {
        SCOPED_TRACE(path);
        try {
            run();
            ADD_FAILURE() << "no error";
        } catch (const AppError& e) {
            EXPECT_EQ(e.Number, ErrNo::SqlError);
            EXPECT_EQ(e.Description, expected);
        }
    };
    // The store path runs translate() with its default column callback.
    expectRefused([&] { SqlTranslator::translate(sql); }, "store");
    expectRefused([&] { SqlTranslator::rewriteOuterJoins(sql, SqlTranslator::JoinStyle::SqlServer); },
                  "server");
}

// An empty entry is named by its comma. When the list ends in a comma, or holds no table at all,
// the error names the WHERE keyword as written, so 'where' and 'Where' differ between cases.
INSTANTIATE_TEST_SUITE_P(
    EmptyEntries, MalformedFromList,
    ::testing::Values(
        MalformedCase{"empty entry", "select * from a x, , b y where x.id *= y.id", "','"},
        MalformedCase{"empty entry before the joined table", "select * from a x, b y, , c z where x.id *= z.id",
                      "','"},
        MalformedCase{"leading comma", "select * from , a x, b y where x.id *= y.id", "','"},
        MalformedCase{"trailing comma", "select * from a x, b y, where x.id *= y.id", "关键字 'where'"},
        MalformedCase{"comma before WHERE without a blank", "select * from a x, b y,where x.id *= y.id",
                      "关键字 'where'"},
        MalformedCase{"only commas", "select * from , , where x.id *= y.id", "','"},
        MalformedCase{"no table at all", "select * from  Where x.id *= y.id", "关键字 'Where'"},
        MalformedCase{"empty entry after a sub-query",
                      "select * from (select id from a, b) x, , b y where x.id *= y.id", "','"}));

// ---- date literals and parameters ---------------------------------------------------------------

QList<SqlTranslator::Column> orderColumns(const QString&, const QString& table)
{
    // Only a table named orders, in any case and under any schema, lists columns: two TEXT and two
    // DATETIME, in the order an INSERT without a column list fills them.
    if (table.compare(u"orders", Qt::CaseInsensitive) == 0)
        return {{u8("patient_id"), u8("TEXT")},
                {u8("start_time"), u8("DATETIME")},
                {u8("stop_time"), u8("DATETIME")},
                {u8("order_text"), u8("TEXT")}};
    return {};
}

struct DateCase
{
    const char* what;
    const char* input;
    const char* expected;
    // Zero-based positions, among all ? markers of the statement, of the parameters whose values
    // go to a date column. In "where patient_id = ? and stop_time not between ? and ?" they are 1
    // and 2.
    QList<int> dateParameters;
};

void PrintTo(const DateCase& c, std::ostream* os) { *os << c.what; }

// Fixture for translations that use orderColumns as the column callback.
class DateLiterals : public ::testing::TestWithParam<DateCase>
{
};

TEST_P(DateLiterals, AreBroughtToTheStoredForm)
{
    // Both the text and the date parameter positions must match.
    const auto t = translateThenOverwrite(GetParam().input, orderColumns);
    EXPECT_EQ(t.sql, u8(GetParam().expected));
    EXPECT_EQ(t.dateParameters, GetParam().dateParameters);
}

// Literals compared with a date column, on either side, in BETWEEN, SET or VALUES, are brought to
// year-month-day hour:minute:second, with two-digit parts and dashes. A day alone gains midnight,
// and an empty literal in SET becomes the base day spelled in the expected text. A column of an
// unknown alias or of TEXT type is left alone. Without a column list, VALUES are matched by
// position: in "values ('…', '…', ?, ?)" the second literal is start_time and the first ? is
// stop_time, so dateParameters is {0}.
INSTANTIATE_TEST_SUITE_P(
    Comparisons, DateLiterals,
    ::testing::Values(
        DateCase{"between days", "select * from ordadm.dbo.orders where start_time between '2024-03-05' and '2024-3-6'",
                 "select * from ordadm.orders where start_time between '2024-03-05 00:00:00' and '2024-03-06 00:00:00'",
                 {}},
        DateCase{"qualified by alias", "select * from ordadm.dbo.orders o where o.stop_time >= '2024-3-1 8:05'",
                 "select * from ordadm.orders o where o.stop_time >= '2024-03-01 08:05:00'", {}},
        DateCase{"literal on the left", "select * from orders where '2024/3/1' < start_time",
                 "select * from orders where '2024-03-01 00:00:00' < start_time", {}},
        DateCase{"text columns untouched", "select * from orders where order_text = '2024-3-1'",
                 "select * from orders where order_text = '2024-3-1'", {}},
        DateCase{"unknown alias untouched", "select * from orders o where x.start_time = '2024-3-1'",
                 "select * from orders o where x.start_time = '2024-3-1'", {}},
        DateCase{"update", "update ordadm.dbo.orders set stop_time='', order_text='2024-3-1' where start_time=?",
                 "update ordadm.orders set stop_time='1900-01-01 00:00:00', order_text='2024-3-1' where start_time=?",
                 {0}},
        DateCase{"insert with columns", "insert into orders (patient_id, start_time, stop_time)values (?, ?, '2024-3-5')",
                 "insert into orders (patient_id, start_time, stop_time)values (?, ?, '2024-03-05 00:00:00')", {1}},
        DateCase{"insert without columns", "insert into orders values ('2024-3-1', '2024-3-1', ?, ?)",
                 "insert into orders values ('2024-3-1', '2024-03-01 00:00:00', ?, ?)", {0}},
        DateCase{"parameters in between", "select * from orders where patient_id = ? and stop_time not between ? and ?",
                 "select * from orders where patient_id = ? and stop_time not between ? and ?", {1, 2}},
        DateCase{"BETWEEN its only condition", "SELECT * FROM orders WHERE start_time BETWEEN ? AND '2024-3-6'",
                 "SELECT * FROM orders WHERE start_time BETWEEN ? AND '2024-03-06 00:00:00'", {0}},
        DateCase{"INSERT of named columns", "INSERT INTO orders (start_time) VALUES (?)",
                 "INSERT INTO orders (start_time) VALUES (?)", {0}},
        DateCase{"Insert of every column", "Insert Into orders Values (?, '2024-3-1')",
                 "Insert Into orders Values (?, '2024-03-01 00:00:00')", {}}));

// Which declared types hold dates decides which values are brought to the
// stored form: any case, the word anywhere in the type, and types beyond
// ASCII or longer than usual answered as a case-blind search answers.
TEST(Translator, DateTypesInAnyCase)
{
    const struct
    {
        const char* type;
        bool date;
    } cases[] = {
        {"DATETIME", true},       {"datetime", true},        {"SmallDateTime", true},
        {"date", true},           {"TIME", true},            {"timestamp", true},
        {"VARCHAR(20)", false},   {"DECIMAL(10,2)", false},  {"", false},
        {"DAT", false},           {"TIM E", false},          {"日期DATE", true},
        {"日期", false},          {"ｄａｔｅ", false},       {"DATE9012345678901234567890123456789", true},
        {"VARCHAR(200) NOT NULL DEFAULT 'x' COLLATE NOCASE", false},
        {"INTEGER NOT NULL DEFAULT 0 CHECK (X IN (0, 1)) -- time", true},
    };
    // In these cases a type counts when DATE or TIME appears anywhere in it, even inside a longer
    // word, after Chinese letters or in a trailing comment. Split or shortened forms and
    // full-width letters do not count.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(SqlTranslator::isDateType(u8(c.type)), c.date);
        // As the store gives it, in UTF-8.
        EXPECT_EQ(SqlTranslator::isDateType(QByteArrayView(c.type)), c.date);
    }
}

TEST(Translator, DateLiteralThatIsNoDateFailsAsOnTheServer)
{
    // A literal naming a day its month does not have, compared with a DATETIME column, makes
    // translate() raise an SQL error whose message mentions 日期.
    try {
        SqlTranslator::translate(u8("select * from orders where start_time = '2024-02-30'"), orderColumns);
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.Number, ErrNo::SqlError);
        EXPECT_TRUE(e.Description.contains(u8("日期")));
    }
}

// A store that answers whether one column holds dates (the embedded one) must
// translate as one that lists the tables' columns: a column compared again in
// the same statement, in another table, schema or alias, or written in another
// case, is answered for its own table.
TEST(Translator, ColumnTypesAnsweredAsTheTablesListThem)
{
    // Schema and table are lowered before the lookup, so names match in any case. a.t and b.t swap
    // which of d and x holds dates; the schema-less u lists its D in upper case as TEXT, while v's
    // d is DATETIME.
    const auto columnsOf = [](const QString& schema, const QString& table) -> QList<SqlTranslator::Column> {
        // An absent schema gives the name ".u" or ".v".
        const QString name = schema.toLower() + u'.' + table.toLower();
        if (name == u"a.t")
            return {{u8("d"), u8("DATETIME")}, {u8("x"), u8("TEXT")}};
        if (name == u"b.t")
            return {{u8("d"), u8("TEXT")}, {u8("x"), u8("DATETIME")}};
        if (name == u".u")
            return {{u8("D"), u8("TEXT")}};
        if (name == u".v")
            return {{u8("d"), u8("DATETIME")}};
        return {};
    };
    // Answers for one column from the same list, matching its name without case, and gives nullopt
    // when the table or the column is not listed.
    const auto isDateColumn = [&](const QString& schema, const QString& table,
                                  const QString& column) -> std::optional<bool> {
        for (const SqlTranslator::Column& c : columnsOf(schema, table))
            if (c.name.compare(column, Qt::CaseInsensitive) == 0)
                return SqlTranslator::isDateType(c.declaredType);
        return std::nullopt;
    };
    // Each statement puts one column name in two tables of opposite types, or repeats a column
    // through another alias, schema, case or UNION branch. An answer carried over from one table
    // to another would show as a different text or different date parameters.
    const char* statements[] = {
        "select * from a.t p, b.t q where p.d = '2024-3-1' and q.d = '2024-3-1' and q.x = '2024-3-2' and p.x = 'x'",
        "select * from b.t q, a.t p where q.d = 'abc' and p.d = '2024-3-1' and q.d = ? and p.d = ?",
        "select d from b.t where d = '2024-3-1' union all select d from a.t where d = '2024-3-1'",
        "select * from b.t where d = ? and x = ? union select * from b.t where D = ? and X = ?",
        "select * from u, v where u.d = ? and v.d = ? and u.D = ? and V.D = ?",
        "select * from v x, u where x.d = ? and u.d = ? and x.d between ? and '2024-3-3'",
        "select * from a.t, b.t where t.d = ? and t.x = ?",
        "update b.t set d = 'abc', x = '2024-3-1' where d = ? and x = ?",
    };
    for (const char* sql : statements) {
        SCOPED_TRACE(sql);
        // listed uses the column lists alone; answered also passes isDateColumn, and the two
        // results must be equal.
        const auto listed = SqlTranslator::translate(u8(sql), columnsOf);
        const auto answered = SqlTranslator::translate(u8(sql), columnsOf, isDateColumn);
        EXPECT_EQ(answered.sql, listed.sql);
        EXPECT_EQ(answered.dateParameters, listed.dateParameters);
    }
}

// ---- every statement of the program, run on a small store ------------------------------------------

// The few columns each statement needs, in the store's own declared types.
const char* kTables[] = {
    "CREATE TABLE hiscomm.global_parame_setup (parame_name TEXT COLLATE HISTEXT, parame_value TEXT COLLATE HISTEXT)",
    "CREATE TABLE hiscomm.charge_type_dict (charge_type_name TEXT COLLATE HISTEXT, charge_price_indicator NUMERIC(6,2), "
    "color_property INTEGER, serial_no INTEGER)",
    "CREATE TABLE hiscomm.price_list (item_class TEXT COLLATE HISTEXT, item_code TEXT COLLATE HISTEXT, "
    "item_spec TEXT COLLATE HISTEXT, price MONEY, fee_type_mask SMALLINT)",
    "CREATE TABLE hiscomm.staff_dict (emp_no TEXT COLLATE HISTEXT, name TEXT COLLATE HISTEXT, dept_code TEXT COLLATE HISTEXT)",
    "CREATE TABLE hiscomm.dept_dict (dept_code TEXT COLLATE HISTEXT, dept_name TEXT COLLATE HISTEXT)",
    "CREATE TABLE hiscomm.ZYB_VS_His (YYCode TEXT COLLATE HISTEXT, DClass TEXT COLLATE HISTEXT, ybcode TEXT COLLATE HISTEXT, "
    "ybname TEXT COLLATE HISTEXT)",
    "CREATE TABLE medrec.ZNSF_JBXX (AKC190 TEXT COLLATE HISTEXT, AKC191 TEXT COLLATE HISTEXT)",
    "CREATE TABLE medrec.ZNSF_ZDXX (AKC190 TEXT COLLATE HISTEXT, AKA174 TEXT COLLATE HISTEXT)",
    "CREATE TABLE phamstorenew.pham_stock_table (pham_code TEXT COLLATE HISTEXT, pham_spec TEXT COLLATE HISTEXT, "
    "storage TEXT COLLATE HISTEXT, usable_quantity INTEGER, package_amount INTEGER, retail_price MONEY, "
    "package_spec TEXT COLLATE HISTEXT, package_unit TEXT COLLATE HISTEXT, supply_ind SMALLINT)",
    "CREATE TABLE phamstorenew.pham_basic_info (pham_code TEXT COLLATE HISTEXT, pham_spec TEXT COLLATE HISTEXT, "
    "pham_name TEXT COLLATE HISTEXT, pham_unit TEXT COLLATE HISTEXT, pham_form TEXT COLLATE HISTEXT, "
    "toxi_property TEXT COLLATE HISTEXT, material_property TEXT COLLATE HISTEXT, market_supply TEXT COLLATE HISTEXT, "
    "price_property TEXT COLLATE HISTEXT, drug_use_level TEXT COLLATE HISTEXT, supply_level TEXT COLLATE HISTEXT, "
    "manage_level TEXT COLLATE HISTEXT, price_ratio REAL, price_rate REAL, dose_per_unit NUMERIC(10,4), "
    "dose_unit TEXT COLLATE HISTEXT, iisgmp_drug SMALLINT, inopresc_drug SMALLINT, medicare_class TEXT COLLATE HISTEXT, "
    "qt_class TEXT COLLATE HISTEXT, stop_date DATETIME)",
    "CREATE TABLE phamstorenew.pham_name_dict (pham_code TEXT COLLATE HISTEXT, input_code TEXT COLLATE HISTEXT)",
    "CREATE TABLE ordadm.orders (patient_id TEXT COLLATE HISTEXT, visit_id SMALLINT, order_no SMALLINT, "
    "order_sub_no SMALLINT, repeat_indicator SMALLINT, order_class TEXT COLLATE HISTEXT, order_text TEXT COLLATE HISTEXT, "
    "order_code TEXT COLLATE HISTEXT, order_status SMALLINT, start_time DATETIME, stop_time DATETIME, XZYY SMALLINT)",
    "CREATE TABLE ordadm.miseOrders (MisOrdTempNo TEXT COLLATE HISTEXT, order_no SMALLINT, order_sub_no SMALLINT, "
    "repeat_indicator SMALLINT, order_class TEXT COLLATE HISTEXT)",
    "CREATE TABLE ordadm.SSQYFXKJYW (ItemNO INTEGER, PatientID TEXT COLLATE HISTEXT, VisitID SMALLINT, Name TEXT COLLATE HISTEXT, "
    "BedNO TEXT COLLATE HISTEXT, Surger TEXT COLLATE HISTEXT, SDate DATETIME, EDate DATETIME, PhamName TEXT COLLATE HISTEXT, "
    "Dose TEXT COLLATE HISTEXT, Frequency TEXT COLLATE HISTEXT, CXSJ DATETIME, CXR TEXT COLLATE HISTEXT, YHQK TEXT COLLATE HISTEXT, "
    "BZ TEXT COLLATE HISTEXT, PhamCode TEXT COLLATE HISTEXT, DeptCode TEXT COLLATE HISTEXT)",
    "CREATE TABLE inpbill.inp_bill_detail (patient_id TEXT COLLATE HISTEXT, visit_id SMALLINT, item_no INTEGER, "
    "item_class TEXT COLLATE HISTEXT, amount NUMERIC(12,4), order_no SMALLINT, order_sub_no SMALLINT)",
    "CREATE TABLE inpadm.pats_in_hospital (patient_id TEXT COLLATE HISTEXT, visit_id SMALLINT, bed_no TEXT COLLATE HISTEXT)",
    "CREATE TABLE exam.exam_appoints (exam_no TEXT COLLATE HISTEXT, patient_id TEXT COLLATE HISTEXT, visit_id SMALLINT, "
    "report_date DATETIME, perform_flag TEXT COLLATE HISTEXT, patient_source TEXT COLLATE HISTEXT, req_dept TEXT COLLATE HISTEXT, "
    "name TEXT COLLATE HISTEXT)",
    "CREATE TABLE exam.exam_report (exam_no TEXT COLLATE HISTEXT, result_date DATETIME, result_status TEXT COLLATE HISTEXT, "
    "exam_para TEXT COLLATE HISTEXT)",
    "CREATE TABLE lab_db.UT_Check_Result (test_date DATETIME, ybh TEXT COLLATE HISTEXT, item_code TEXT COLLATE HISTEXT, "
    "test_value NUMERIC(18,4), test_value2 TEXT COLLATE HISTEXT, text_range TEXT COLLATE HISTEXT, text_danwei TEXT COLLATE HISTEXT, "
    "text_note TEXT COLLATE HISTEXT, code_standart TEXT COLLATE HISTEXT, out_order INTEGER)",
    "CREATE TABLE lab_db.UT_DICT_Items (item_code TEXT COLLATE HISTEXT, item_name TEXT COLLATE HISTEXT)",
    "CREATE TABLE lab_db.UT_System_config_info (number_1 NUMERIC(18,4), number_2 NUMERIC(18,4), string_1 TEXT COLLATE HISTEXT, "
    "string_2 TEXT COLLATE HISTEXT, string_3 TEXT COLLATE HISTEXT, kind TEXT COLLATE HISTEXT)",
    "CREATE TABLE lab_db.UT_Check_Patient (date_test DATETIME, ybh TEXT COLLATE HISTEXT, patient_code TEXT COLLATE HISTEXT, "
    "name TEXT COLLATE HISTEXT, sex TEXT COLLATE HISTEXT, age NUMERIC(5,1), age_flag TEXT COLLATE HISTEXT, "
    "clinic_zd TEXT COLLATE HISTEXT, require_bq TEXT COLLATE HISTEXT, checker TEXT COLLATE HISTEXT, remark_info TEXT COLLATE HISTEXT, "
    "patient_kind INTEGER, date_report DATETIME, require_doctor TEXT COLLATE HISTEXT, require_bm TEXT COLLATE HISTEXT, "
    "bed_no TEXT COLLATE HISTEXT, reporter TEXT COLLATE HISTEXT, kind TEXT COLLATE HISTEXT)",
    "CREATE TABLE lab_db.ut_check_result_again (test_date DATETIME, ybh TEXT COLLATE HISTEXT, item_code TEXT COLLATE HISTEXT, "
    "again_times INTEGER, test_value NUMERIC(18,4), test_value2 TEXT COLLATE HISTEXT)",
    "CREATE TABLE lab_db.ut_check_result_other (test_date DATETIME, ybh TEXT COLLATE HISTEXT, item_code TEXT COLLATE HISTEXT, "
    "value2 TEXT COLLATE HISTEXT, rq DATETIME, value4 TEXT COLLATE HISTEXT, value5 TEXT COLLATE HISTEXT)",
    "CREATE TABLE lab_db.ut_system_message (date_send DATETIME, ybh TEXT COLLATE HISTEXT, reader TEXT COLLATE HISTEXT, "
    "read_time DATETIME, read_jsj TEXT COLLATE HISTEXT, flag_level TEXT COLLATE HISTEXT)",
};

// The rows are chosen so each test below can tell right from wrong. Y001 has two stock rows of 25
// and 12, and Y002 has a stop date already passed. The orders span the day before, the day itself
// up to its last second, and the next midnight.
const char* kRows[] = {
    "INSERT INTO hiscomm.global_parame_setup VALUES ('护士工作站(计价单)', '1'), ('护士工作站(设置1)', '0'), "
    "('医嘱打印显示病案号', '1'), ('住院病人费率来源', '2')",
    "INSERT INTO hiscomm.charge_type_dict VALUES ('医保', 100, 1, 2), ('自费', 100, 2, 1), ('新合', 80, 3, 3)",
    "INSERT INTO hiscomm.price_list VALUES ('A', '0001', '10mg', 12.34, 0), ('C', '0001', '', 5, 1)",
    "INSERT INTO hiscomm.staff_dict VALUES ('0101', '李护士', '0301'), ('0102', '李护士', '0302')",
    "INSERT INTO hiscomm.dept_dict VALUES ('0301', '内科病房'), ('0302', '外科病房')",
    "INSERT INTO hiscomm.ZYB_VS_His VALUES ('0001', '甲', 'YB0001', '医保名')",
    "INSERT INTO medrec.ZNSF_JBXX VALUES ('P0011', '登记')",
    "INSERT INTO medrec.ZNSF_ZDXX VALUES ('P0011', '诊断一'), ('P0011', '诊断二'), ('P0012', '别人')",
    "INSERT INTO phamstorenew.pham_basic_info (pham_code, pham_spec, pham_name, toxi_property, dose_per_unit, stop_date) "
    "VALUES ('Y001', '10mg', '阿莫西林', '抗菌药品', 10, '2099-12-31 00:00:00'), "
    "('Y002', '5mg', '停用药', '普通', 5, '2000-01-01 00:00:00')",
    "INSERT INTO phamstorenew.pham_stock_table VALUES ('Y001', '10mg', 'WEST', 25, 10, 1.5, '10片', '盒', 0), "
    "('Y001', '10mg', 'WEST', 12, 10, 1.5, '10片', '盒', 0), ('Y002', '5mg', 'WEST', 100, 10, 2, '10片', '盒', 0)",
    "INSERT INTO phamstorenew.pham_name_dict VALUES ('Y001', 'AMXL'), ('Y002', 'TYY')",
    "INSERT INTO ordadm.orders VALUES "
    "('P001', 1, 1, 1, 0, '药品', '阿莫西林', 'Y001', 3, '2024-03-05 08:00:00', '2024-03-06 09:00:00', 0), "
    "('P001', 1, 1, 2, 0, '药品', '停用药', 'Y002', 2, '2024-03-04 08:00:00', '2024-03-05 10:00:00', 0), "
    "('P001', 1, 2, 1, 1, '检查', '胸片', 'E01', 1, '2024-03-05 23:59:59', NULL, 0), "
    "('P001', 1, 3, 1, 0, '药品', '阿莫西林', 'Y001', 3, '2024-03-06 00:00:00', NULL, 0)",
    "INSERT INTO ordadm.miseOrders VALUES ('12', 1, 1, 0, '药品'), ('12', 2, 1, 1, '药品'), ('13', 1, 1, 0, '药品')",
    "INSERT INTO inpbill.inp_bill_detail VALUES ('P001', 1, 1, 'A', -2, 1, 1), ('P001', 1, 2, 'A', 5, 1, 2), "
    "('P001', 1, 3, 'C', -1, 2, 1)",
    "INSERT INTO inpadm.pats_in_hospital VALUES ('P001', 1, '12')",
    "INSERT INTO exam.exam_appoints VALUES ('E1', 'P001', 1, '2024-03-05 10:00:00', '1', '病房', '0301', '张三'), "
    "('E2', 'P009', 1, '2024-03-05 11:00:00', '1', '病房', '0301', '李四'), "
    "('E3', 'P001', 1, '2024-03-06 10:00:00', '1', '病房', '0301', '张三')",
    "INSERT INTO exam.exam_report VALUES ('E1', '2024-03-05 12:00:00', 'D', '正常'), "
    "('E2', '2024-03-05 11:30:00', 'E', '异常'), ('E3', '2024-03-06 12:00:00', 'D', '正常')",
    "INSERT INTO lab_db.UT_Check_Result VALUES ('2024-03-05 09:00:00', 'ZY0001', 'K', 6.8, '', '3.5-5.5', 'mmol/L', '', '', 1), "
    "('2024-03-05 09:00:00', 'ZY0001', 'NA', 140, '', '135-145', 'mmol/L', '', '', 2)",
    "INSERT INTO lab_db.UT_DICT_Items VALUES ('K', '血钾'), ('NA', '血钠')",
    "INSERT INTO lab_db.UT_System_config_info VALUES (6.0, 9.9, 'ZY', 'K', '', 'comm_result_warn'), "
    "(150, 200, 'ZY', 'NA', '', 'comm_result_warn')",
    "INSERT INTO lab_db.UT_Check_Patient VALUES ('2024-03-05 09:00:00', 'ZY0001', 'P001', '张三', '1', 35.5, '岁', '', '', '', '', "
    "2, '2024-03-05 10:00:00', '王医生', '0301', '12', '赵', '2')",
    "INSERT INTO lab_db.ut_system_message VALUES ('2024-03-05 09:00:00', 'ZY0001', '孙护士', NULL, NULL, '2')",
};

class ProgramStatements : public ::testing::Test
{
protected:
    // Tables come first, then rows, since each INSERT names a schema and table created just
    // before.
    void SetUp() override
    {
        // Each test gets a fresh in-memory store, so rows one test writes, such as the register
        // inserts, start from the same data every time.
        db = SqliteConnection::openInMemory();
        for (const char* sql : kTables)
            db->execute(u8(sql));
        for (const char* sql : kRows)
            db->execute(u8(sql));
    }

    // Passes the statement to the store as written in the server's dialect.
    Recordset run(const QString& sql) { return db->execute(sql); }

    std::shared_ptr<SqliteConnection> db;
};

TEST_F(ProgramStatements, ParameterTableWithFilter)
{
    // Of the four parameter rows, two begin with the LIKE prefix. setFilter then narrows the same
    // recordset to one, and that row's field is found under its name in upper case.
    Recordset rs = run(u8("select * from hiscomm.dbo.global_parame_setup where parame_name like '护士工作站%'"));
    EXPECT_EQ(rs.RecordCount(), 2);
    rs.setFilter(u8("parame_name = '护士工作站(计价单)'"));
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.Fields(u8("PARAME_VALUE")).Text(), u8("1"));

    // The two texts differ only in the blank after '='.
    for (const char* sql : {"select * from hiscomm.dbo.global_parame_setup where parame_name='医嘱打印显示病案号'",
                            "select * from hiscomm.dbo.global_parame_setup where parame_name= '住院病人费率来源'"})
        EXPECT_EQ(run(u8(sql)).RecordCount(), 1) << sql;
}

// A date compared by its column's name: the store is asked for the column's
// type by the names as written, Chinese or ASCII, short or long.
TEST_F(ProgramStatements, DatesComparedThroughColumnsOfAnyName)
{
    // A 75-character table name, next to a table and columns named in Chinese.
    const QString longTable = QStringLiteral("duty_") + QString(70, u'x');
    for (const QString& create :
         {u8("CREATE TABLE hiscomm.值班 (日期 DATETIME, 说明 TEXT)"),
          QStringLiteral("CREATE TABLE hiscomm.%1 (duty_date DATETIME, note TEXT)").arg(longTable)})
        db->execute(create);
    // Both tables hold one row at midnight of the same day.
    db->execute(u8("INSERT INTO hiscomm.值班 VALUES ('2024-03-05 00:00:00', '早班')"));
    db->execute(QStringLiteral("INSERT INTO hiscomm.%1 VALUES ('2024-03-05 00:00:00', 'early')").arg(longTable));
    const struct
    {
        QString sql;
        QVariantList params;
    } cases[] = {
        {u8("select 说明 from hiscomm.dbo.值班 where 日期 = '2024-3-5'"), {}},
        {u8("select 说明 from hiscomm.dbo.值班 z where z.日期 = ?"), {u8("2024/3/5")}},
        {QStringLiteral("select note from hiscomm.dbo.%1 where duty_date = '2024-3-5'").arg(longTable), {}},
        {QStringLiteral("select note from hiscomm.dbo.%1 where duty_date = ?").arg(longTable), {u8("2024/3/5")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        EXPECT_EQ(db->execute(c.sql, c.params).RecordCount(), 1);
    }
}

// A list read row by row again and again keeps its statement's translation,
// date parameters and all; one made while its table was missing is made
// anew once the table is there.
TEST_F(ProgramStatements, ReadingAgainKeepsTheDateParameters)
{
    const QString sql = u8("select 说明 from hiscomm.dbo.交班 where 日期 >= ? order by 日期");
    auto texts = [&] {
        QStringList read;
        // eachRow takes one callback for the field names and one for each row; only the first cell
        // is kept.
        db->eachRow(
            sql, {u8("2024/3/5")}, [](const FieldNames&) {}, [&](RowCells& t) { read.append(t.value(0).toString()); });
        return read;
    };
    // The table does not exist yet, so the first reading raises AppError.
    EXPECT_THROW(texts(), AppError);
    db->execute(u8("CREATE TABLE hiscomm.交班 (日期 DATETIME, 说明 TEXT)"));
    // Of the three rows, only the one before midnight of the parameter's day is left out, so two
    // come back, in the same order on each reading.
    db->execute(u8("INSERT INTO hiscomm.交班 VALUES ('2024-03-04 23:00:00', '前'), ('2024-03-05 00:00:00', '早'), "
                   "('2024-03-06 08:00:00', '晚')"));
    const QStringList expected = {u8("早"), u8("晚")};
    EXPECT_EQ(texts(), expected);
    EXPECT_EQ(texts(), expected);
}

TEST_F(ProgramStatements, ChargeTypes)
{
    EXPECT_EQ(run(u8("select * from hiscomm.dbo.charge_type_dict")).RecordCount(), 3);
    Recordset one = run(u8("select * from hiscomm.dbo.charge_type_dict where charge_type_name='医保'"));
    ASSERT_EQ(one.RecordCount(), 1);
    // charge_price_indicator is NUMERIC(6,2) and comes back as a double.
    EXPECT_EQ(one.Fields(u8("charge_price_indicator")).Value().typeId(), QMetaType::Double);
    Recordset ordered = run(u8("select * from hiscomm.dbo.charge_type_dict order by serial_no"));
    QStringList names;
    for (; !ordered.Eof(); ordered.MoveNext())
        names << ordered.Fields(u8("charge_type_name")).Text();
    // serial_no runs 2, 1, 3 in insertion order, so the names come back reordered.
    EXPECT_EQ(names, (QStringList{u8("自费"), u8("医保"), u8("新合")}));
}

TEST_F(ProgramStatements, PriceItemMatchesUntrimmedCodeAndAnyCase)
{
    // Both conditions match only through the store's text collation: the row holds A and 0001,
    // while the statement has a and 0001 with two trailing blanks.
    Recordset rs = run(u8("select * from hiscomm.dbo.price_list where item_class= 'a' and item_code='0001  '"));
    ASSERT_EQ(rs.RecordCount(), 1);
    // The MONEY value 12.34 comes back as Currency; raw 123400 is 12.34 at four decimal places.
    EXPECT_EQ(rs.Fields(u8("price")).Cur(), Currency::fromRaw(123400));
    EXPECT_EQ(rs.Fields(u8("price")).Value().typeId(), qMetaTypeId<Currency>());
}

TEST_F(ProgramStatements, DrugInfoWithoutAndWithStorage)
{
    const QString grouped = u8(
        "select inf.medicare_class,inf.QT_class,stk.pham_code,stk.pham_spec,inf.pham_name,inf.Pham_Unit,"
        "inf.Pham_Form,inf.Toxi_Property,inf.Material_Property,"
        "inf.Market_Supply,inf.Price_Property,inf.Drug_Use_Level,inf.Supply_Level,"
        "inf.Manage_Level,inf.Price_Ratio,inf.Price_Rate,inf.dose_per_unit,"
        "inf.Dose_Unit,inf.iisgmp_drug,inf.inopresc_drug from PhamStoreNew.dbo.pham_stock_table stk,PhamStoreNew.dbo.pham_basic_info inf "
        " Where stk.pham_code = inf.pham_code And stk.pham_spec = inf.pham_spec"
        " and stk.pham_code='%1' and inf.Stop_date>getdate()"
        " Group By "
        "stk.pham_code,stk.pham_spec ,inf.pham_name,inf.Pham_Unit,inf.Pham_Form,"
        "inf.Toxi_Property,inf.Material_Property,inf.Market_Supply,inf.Price_Property,"
        "inf.Drug_Use_Level,inf.Supply_Level,inf.Manage_Level,inf.Price_Ratio,inf.Price_Rate,"
        "inf.dose_per_unit,inf.Dose_Unit,inf.iisgmp_drug,inf.inopresc_drug"
        ",inf.medicare_class,inf.QT_class");
    // Y001's stop date lies ahead, so getdate() lets it through, and its two stock rows collapse
    // into one group.
    Recordset y1 = run(grouped.arg(u8("Y001")));
    ASSERT_EQ(y1.RecordCount(), 1);
    EXPECT_EQ(y1.Fields(u8("pham_name")).Text(), u8("阿莫西林"));
    // dose_per_unit is NUMERIC(10,4) and reads as 10.0 through Dbl().
    EXPECT_DOUBLE_EQ(y1.Fields(u8("dose_per_unit")).Dbl(), 10.0);
    EXPECT_EQ(run(grouped.arg(u8("Y002"))).RecordCount(), 0) << "a stopped drug does not count";

    Recordset withStorage = run(u8(
        "select * from PhamStoreNew.dbo.pham_stock_table stk,PhamStoreNew.dbo.pham_basic_info inf "
        " where stk.pham_code=inf.pham_code and stk.pham_spec=inf.pham_spec "
        " and stk.pham_code='Y001' and inf.Stop_date>getdate() and storage='west'"));
    // Nothing groups the rows here, so both of Y001's stock rows come back, with storage 'west'
    // matching WEST.
    EXPECT_EQ(withStorage.RecordCount(), 2);
}

TEST_F(ProgramStatements, StockByInputCodeDividesWholePackages)
{
    // The LIKE pattern picks AMXL, Y001's input code, and not TYY. Y002 would be left out anyway
    // by its passed stop date.
    Recordset rs = run(u8(
        "select sum(stk.Usable_Quantity)/Package_Amount as amount,stk.Retail_Price*stk.Package_Amount as price,"
        "inf.medicare_class,inf.QT_class,stk.pham_code,stk.pham_spec,inf.pham_name,inf.Pham_Unit,"
        "inf.DOSE_PER_UNIT,inf.Dose_Unit,Package_Spec,Package_Unit "
        " from PhamStoreNew.dbo.pham_stock_table stk inner join PhamStoreNew.dbo.pham_name_dict namedic on stk.pham_code = namedic.pham_code"
        " inner join PhamStoreNew.dbo.pham_basic_info inf on stk.pham_code = inf.pham_code And stk.pham_spec = inf.pham_spec"
        " Where supply_ind=0 and stk.Usable_Quantity>0 and inf.Stop_date>getdate() and namedic.input_code like '%mx%'"
        " and storage='WEST'"
        " Group By stk.pham_code,stk.pham_spec,inf.dose_per_unit,inf.Dose_Unit,Package_Amount,Retail_Price,Package_Spec,Package_Unit,"
        "inf.pham_name,inf.Pham_Unit,inf.medicare_class,inf.QT_class order by stk.pham_code,stk.pham_spec"));
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.Fields(u8("amount")).Lng(), 3);  // 37 tablets are 3 whole boxes of 10
    // Retail price 1.5 times a package of 10.
    EXPECT_DOUBLE_EQ(rs.Fields(u8("price")).Dbl(), 15.0);
}

TEST_F(ProgramStatements, SelfPaidMarkUpdatesOneOrder)
{
    // A bracketed three-part name in an UPDATE, whose WHERE clause picks order 1/2 alone.
    run(u8("update [ordadm].[dbo].[orders] set XZYY=1 where order_no=1 and order_sub_no=2 and "
           "patient_id='P001' and visit_id=1"));
    Recordset rs = run(u8("select order_no, order_sub_no from ordadm.dbo.orders where XZYY=1"));
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.Fields(u8("order_sub_no")).Int(), 2);
}

TEST_F(ProgramStatements, OperatorLookupJoinsStaffAndDepartment)
{
    // Two staff share the name, and the department code picks 0102 and its department's name.
    Recordset rs = run(u8("SELECT emp_no,b.dept_name FROM [hiscomm].[dbo].[staff_dict] a,[hiscomm].[dbo].[dept_dict] b "
                          "where a.dept_code = b.dept_code and name='李护士' and a.dept_code='0302'"));
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.Fields(u8("emp_no")).Text(), u8("0102"));
    EXPECT_EQ(rs.Fields(u8("dept_name")).Text(), u8("外科病房"));
}

TEST_F(ProgramStatements, OrderListsByConditionAndByDay)
{
    // Orders 1/1 and 3/1 have status 3, are not repeated and are of the drug class. Order 1/2 has
    // status 2 and 2/1 is an examination.
    Recordset byStatus = run(u8("Select * from ordAdm.dbo.Orders Where Patient_Id = 'P001' and Visit_ID = 1 "
                                "and repeat_Indicator = 0  and Order_Status = 3 and order_class='药品' "
                                "order by order_no,order_sub_no"));
    ASSERT_EQ(byStatus.RecordCount(), 2);
    EXPECT_EQ(byStatus.Fields(u8("order_no")).Int(), 1);
    // start_time, declared DATETIME, is read back as a QDateTime.
    EXPECT_EQ(byStatus.Fields(u8("start_time")).Value(), QVariant(QDateTime(QDate(2024, 3, 5), QTime(8, 0))));

    const QString d = u8("2024-03-05");
    // Order 1/1 starts in the day, 1/2 stops in it and 2/1 starts at its last second. Order 3/1
    // starts at the next midnight, outside both ranges.
    Recordset today = run(u8("Select * from ordAdm.dbo.Orders Where Patient_Id = 'P001' and Visit_ID = 1 and "
                             "((start_time between '%1 00:00:00' and '%1 23:59:59') or "
                             "(stop_time between '%1 00:00:00' and '%1 23:59:59')) order by order_no,order_sub_no")
                              .arg(d));
    QStringList keys;
    for (; !today.Eof(); today.MoveNext())
        keys << today.Fields(u8("order_no")).Text() + u'/' + today.Fields(u8("order_sub_no")).Text();
    // Text() of the SMALLINT columns gives plain digits, so each key reads as order/sub-order.
    EXPECT_EQ(keys, (QStringList{u8("1/1"), u8("1/2"), u8("2/1")}));
}

TEST_F(ProgramStatements, ReturnedDrugOrders)
{
    // Of the bill rows, only item 1 is of class A or B with a negative amount, and it points at
    // order 1/1.
    Recordset rs = run(u8("select ord.* From ordadm.dbo.orders ord,inpbill.dbo.inp_bill_detail Inp  "
                          "Where inp.item_class in ('A','B') and inp.amount<0  and inp.patient_id='P001' and "
                          "inp.visit_id=1 and (ord.patient_id=inp.patient_id and ord.visit_id=inp.visit_id and "
                          "ord.order_no=inp.order_no and ord.order_sub_no=inp.order_sub_no)"));
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.Fields(u8("order_text")).Text(), u8("阿莫西林"));
}

TEST_F(ProgramStatements, InsuranceTables)
{
    EXPECT_EQ(run(u8("Select * from medrec.dbo.ZNSF_JBXX Where AKC190='P0011'")).RecordCount(), 1);
    // Two of the three diagnosis rows belong to P0011.
    EXPECT_EQ(run(u8("Select * from medrec.dbo.ZNSF_ZDXX Where AKC190='P0011'")).RecordCount(), 2);
    Recordset map = run(u8("Select * from [hiscomm].[dbo].[ZYB_VS_His] Where YYCode='0001'"));
    ASSERT_EQ(map.RecordCount(), 1);
    EXPECT_EQ(map.Fields(u8("ybname")).Text(), u8("医保名"));
}

TEST_F(ProgramStatements, TemplateOrders)
{
    // Template 12 holds two orders, only one of which is not repeated.
    EXPECT_EQ(run(u8("Select * from ordAdm.dbo.miseOrders Where MisOrdTempNo='12'  and repeat_Indicator = 0  "
                     "and order_class='药品'"))
                  .RecordCount(),
              1);
    // Without the other two conditions, both template rows count.
    EXPECT_EQ(run(u8("Select * from ordAdm.dbo.miseOrders Where MisOrdTempNo='12' ")).RecordCount(), 2);
}

TEST_F(ProgramStatements, ExaminationReportsKeepAppointmentsWithoutABed)
{
    // E1 and E2 fall in the day with status D or E, while E3 is a day later. E2's patient P009 has
    // no hospital row, so only the outer join keeps it, with a null bed.
    Recordset rs = run(u8(kExamIn));
    ASSERT_EQ(rs.RecordCount(), 2);
    // a.* and b.* both hold exam_no: one field of that name.
    EXPECT_EQ(rs.columnNames().filter(u8("exam_no"), Qt::CaseInsensitive).size(), 1);
    EXPECT_EQ(rs.Fields(u8("exam_no")).Text(), u8("E2"));  // by result_date
    EXPECT_TRUE(rs.Fields(u8("bed_no")).IsNull());
    EXPECT_EQ(rs.Fields(u8("Name")).Text(), u8("李四"));
    // The next row, E1, takes bed 12 from its hospital row.
    rs.MoveNext();
    EXPECT_EQ(rs.Fields(u8("exam_no")).Text(), u8("E1"));
    EXPECT_EQ(rs.Fields(u8("bed_no")).Text(), u8("12"));
}

TEST_F(ProgramStatements, LaboratoryCriticalValues)
{
    const QString first = u8("2024-03-05 00:00:00"), last = u8("2024-03-05 23:59:59"), dept = u8("0301");
    // labStatement builds the lab statement for the day range and the department.
    const QString sql = labStatement(first, last, dept);

    Recordset rs = run(sql);
    ASSERT_EQ(rs.RecordCount(), 1);
    // Of the two results stored for the sample, only the K row comes back.
    EXPECT_EQ(rs.Fields(u8("item_name")).Text(), u8("血钾"));
    EXPECT_EQ(rs.Fields(u8("testvalue")).Text(), u8("6.8"));
    // The age text is the number 35.5 followed by its unit, joined through the translated age
    // column.
    EXPECT_EQ(rs.Fields(u8("Age")).Text(), u8("35.5岁"));
    EXPECT_TRUE(rs.Fields(u8("fcjg")).IsNull());
    // The message row names its reader but has no read time.
    EXPECT_TRUE(rs.Fields(u8("read_time")).IsNull());
    EXPECT_EQ(rs.Fields(u8("reader")).Text(), u8("孙护士"));
    EXPECT_EQ(rs.Fields(u8("Test_Date")).Date(), QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
}

TEST_F(ProgramStatements, AntibacterialRegisterRoundTrip)
{
    // max() over no rows is null, null+1 stays null, and isnull gives 1. After items 1 to 3 are
    // inserted, it gives 4.
    const QString next = u8("select isnull(max(ItemNO)+1,1) as ItemNO from ordadm.dbo.SSQYFXKJYW where PatientID='P001' and VisitID=1");
    EXPECT_EQ(run(next).Fields(u8("ItemNO")).Lng(), 1);

    // Dates go in short forms: a day alone, hour:minute without padding, and an empty CXSJ.
    run(u8("insert into ordadm.dbo.SSQYFXKJYW (ItemNO, PatientID, VisitID, Name,BedNO, Surger, SDate, EDate, "
           "PhamName,Dose,Frequency,CXSJ,CXR,YHQK,BZ,PhamCode,DeptCode)values (1,'P001',1,'张三','12','阑尾切除',"
           "'2024-3-1 8:00','2024-03-05','头孢','1g','bid','','李','愈合','','Y001','0301')"));
    run(u8("insert into ordadm.dbo.SSQYFXKJYW (ItemNO, PatientID, VisitID, Name,BedNO, Surger, SDate, EDate, "
           "PhamName,Dose,Frequency,CXSJ,CXR,YHQK,BZ,PhamCode,DeptCode)values (2,'P001',1,'张三','12','缝合',"
           "'2024-3-5','2024-03-05','头孢','1g','bid','2024-3-6','李','愈合','','Y001','0301')"));
    run(u8("insert into ordadm.dbo.SSQYFXKJYW (ItemNO, PatientID, VisitID, Name,BedNO, Surger, SDate, EDate, "
           "PhamName,Dose,Frequency,CXSJ,CXR,YHQK,BZ,PhamCode,DeptCode)values (3,'P001',1,'张三','12','换药',"
           "'2024-3-5 8:00','2024-03-05','头孢','1g','bid','','李','愈合','','Y001','0301')"));
    EXPECT_EQ(run(next).Fields(u8("ItemNO")).Lng(), 4);

    // The end day counts at midnight only, as on SQL Server.
    Recordset query = run(u8("select * from ordadm.dbo.SSQYFXKJYW where DeptCode = '0301' and PatientID='P001' "
                             "and VisitId=1 and (SDate between '2024-03-01' and '2024-03-05') order by SDate"));
    // Item 1 starts in range and item 2 starts at the end day's midnight. Item 3, at 08:00 on the
    // end day, falls outside.
    ASSERT_EQ(query.RecordCount(), 2);
    EXPECT_EQ(query.Fields(u8("SDate")).Date(), QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
    // The empty CXSJ was stored as the base day at midnight.
    EXPECT_EQ(query.Fields(u8("CXSJ")).Date(), QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
    query.MoveNext();
    // Item 2, starting at the end day's midnight, is the second row.
    EXPECT_EQ(query.Fields(u8("ItemNO")).Lng(), 2);

    // The update's dates are short forms again and are padded as on insert.
    run(u8("update ordadm.dbo.SSQYFXKJYW set Surger='清创',BedNO='13',Name='张三',SDate='2024-3-2',EDate='2024-3-4',"
           "Dose='2g',Frequency='tid',CXSJ='2024-3-4 9:5',CXR='王',YHQK='否',BZ='',phamCode='Y001' "
           "where PatientID='P001' and VisitID=1 and ItemNO=1"));
    Recordset updated = run(u8("select * from ordadm.dbo.SSQYFXKJYW where ItemNO=1"));
    EXPECT_EQ(updated.Fields(u8("Surger")).Text(), u8("清创"));
    // An SDate given as a day alone reads back at midnight.
    EXPECT_EQ(updated.Fields(u8("SDate")).Date(), QDateTime(QDate(2024, 3, 2), QTime(0, 0)));
    // '9:5' was padded to 09:05.
    EXPECT_EQ(updated.Fields(u8("CXSJ")).Date(), QDateTime(QDate(2024, 3, 4), QTime(9, 5)));

    run(u8("delete from ordadm.dbo.SSQYFXKJYW where PatientID='P001' and VisitID=1 and ItemNO=1"));
    // Deleting item 1 leaves items 2 and 3.
    EXPECT_EQ(run(u8("select * from ordadm.dbo.SSQYFXKJYW")).RecordCount(), 2);
}

TEST_F(ProgramStatements, DrugOrdersWithToxicity)
{
    Recordset rs = run(u8("select a.*,b.TOXI_PROPERTY From ordadm.dbo.orders a,phamstorenew.dbo.Pham_Basic_info b"
                          " Where a.order_code=b.pham_code and order_status=3 and order_class='药品'"
                          " and patient_id='P001' and visit_id=1 order by order_no,order_sub_no"));
    // Orders 1/1 and 3/1 meet the conditions and both point at drug Y001; order 1/2 has status 2.
    ASSERT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs.Fields(u8("TOXI_PROPERTY")).Text(), u8("抗菌药品"));
    rs.MoveNext();
    // The second row is order 3/1, since order_no puts 1/1 first.
    EXPECT_EQ(rs.Fields(u8("order_no")).Int(), 3);
}

} // namespace
