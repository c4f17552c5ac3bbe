/*
 * Checks the dictionary lookup classes against the demo store, and the dictionary file copier
 * against temporary folders. Each lookup is created by its registered name and read through a
 * Recordset. Results are compared by field names in set order, by row count, and by first and last
 * rows. Some tests first change the store with plain SQL to reach cases such as null limits, blank
 * wards or input codes that hold pattern characters. The copier tests build input, program and
 * outside folders, then check which files reach the program folder and which errors are raised.
 */
#include "support/DemoStoreTest.h"

#include "servers/LocalDeptInput.h"
#include "servers/SupplierCatalogs.h"
#include "servers/TarvelloDicts.h"
#include "servers/TransfersFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

namespace {

class DictionaryServersTest : public DemoStoreTest
{
protected:
    // Creates T by its own ProgId. EXPECT_NE is used rather than ASSERT_NE because gtest's fatal
    // assertions only work in functions returning void. A failed creation therefore still hands
    // null back to the caller.
    template <class T>
    std::unique_ptr<T> create()
    {
        auto object = CreateObjectAs<T>(QString::fromLatin1(T::ProgId));
        EXPECT_NE(object, nullptr) << T::ProgId;
        return object;
    }

    // Every row of a recordset as texts, fields in set order.
    static std::vector<QStringList> rowsOf(Recordset rs)
    {
        std::vector<QStringList> rows;
        // The loop starts with MoveFirst, so a recordset that was already moved through is still
        // read from its first row.
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
            QStringList row;
            for (int i = 0; i < rs.FieldCount(); ++i)
                row << rs.Fields(i).Text();  // Null fails here, as in the callers
            rows.push_back(row);
        }
        return rows;
    }

    static QStringList column(Recordset rs, const QString& name)
    {
        QStringList values;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            values << rs.Fields(name).Text();
        return values;
    }
};

TEST_F(DictionaryServersTest, CallersSpellingsOfTheNamesCreateTheClasses)
{
    // Mixed spellings of one class, such as Tarvello.Depts and tarvello.depts, must both create
    // it. progId is compared lowercased because the registered spelling can differ from the one
    // asked.
    const QStringList names = {
        "Tarvello.HospitalConfige", "Tarvello.Depts", "tarvello.depts", "Tarvello.DeptVsWard",
        "Tarvello.InpClasses", "Tarvello.PriceItems", "Tarvello.PerformFreq", "Tarvello.Administration",
        "Thistrel20.Pham_Supplier_Catalog", "Vendrel20.Pham_Supplier_Catalog", "Pommerin.transfersfile",
        "Pommerin.TransfersFile", "Pommerin.LocalDeptInput",
    };
    for (const QString& name : names) {
        auto object = CreateObject(name);
        ASSERT_NE(object, nullptr) << name.toStdString();
        EXPECT_EQ(object->progId().toLower(), name.toLower());
    }
    // The two catalogues are different stores.
    EXPECT_NE(rowsOf(create<MaterialSupplierCatalog>()->FindAll()),
              rowsOf(create<PhamSupplierCatalog>()->FindAll()));
}

TEST_F(DictionaryServersTest, MembersGiveTheFieldsAndOrderTheirReadersUse)
{
    struct Case {
        const char* member;
        std::function<Recordset()> call;
        QStringList fields;
        qint64 rows;
        QStringList firstRow;
        QStringList lastRow;
    };
    // Field order differs by member: FindByDeptCode gives Ward_Code before Dept_Code,
    // FindByWardCode the reverse, and each order is checked as given.
    const std::vector<Case> cases = {
        {"GetHospatelInformation", [this] { return create<HospitalConfige>()->GetHospatelInformation(); },
         {"Alert_Limit", "Stop_Limit", "Hospital"}, 1, {"500", "100", Demo::Hospital}, {"500", "100", Demo::Hospital}},
        {"Depts.FindAll", [this] { return create<Depts>()->FindAll(); }, {"dept_name", "Dept_Code", "input_Code"}, 10,
         {"内科病区", "0300", "NKBQ"}, {"手术室", "1301", "SSS"}},
        {"Depts.FindByClinicattr 2", [this] { return create<Depts>()->FindByClinicattr("2"); },
         {"dept_name", "Dept_Code", "input_Code"}, 2, {"内科病区", "0300", "NKBQ"}, {"外科病区", "0400", "WKBQ"}},
        {"Depts.FindByClinicattr 0", [this] { return create<Depts>()->FindByClinicattr("0"); },
         {"dept_name", "Dept_Code", "input_Code"}, 3, {"内科一", "0301", "NKY"}, {"外科", "0401", "WK"}},
        {"DeptVsWard.FindByDeptCode", [this] { return create<DeptVsWard>()->FindByDeptCode("0302"); },
         {"Ward_Code", "Dept_Code"}, 1, {"0300", "0302"}, {"0300", "0302"}},
        {"DeptVsWard.FindByDeptCode, none", [this] { return create<DeptVsWard>()->FindByDeptCode("1101"); },
         {"Ward_Code", "Dept_Code"}, 0, {}, {}},
        {"DeptVsWard.FindByWardCode", [this] { return create<DeptVsWard>()->FindByWardCode("0300"); },
         {"Dept_Code", "Ward_Code"}, 2, {"0301", "0300"}, {"0302", "0300"}},
        {"InpClasses.Find", [this] { return create<InpClasses>()->Find(); }, {"fee_class_CODE", "fee_class_name"}, 10,
         {"01", "西药费"}, {"10", "其他费"}},
        {"PriceItems.FindAll", [this] { return create<PriceItems>()->FindAll(); }, {"class_code", "class_Name"}, 9,
         {"A", "西药"}, {"Z", "其他"}},
        {"PerformFreq.Find", [this] { return create<PerformFreq>()->Find(); },
         {"freq_desc", "freq_counter", "freq_interval", "freq_interval_units"}, 12, {"qd", "1", "1", "日"},
         {"st", "1", "1", "日"}},
        {"Administration.Find", [this] { return create<Administration>()->Find(); },
         {"administration_name", "administration_code", "charge_item_class", "charge_item_code"}, 6,
         {"静脉滴注", "01", "E", "E0001"}, {"静脉注射", "06", "E", "E0009"}},
        {"Vendrel20 FindAll", [this] { return create<PhamSupplierCatalog>()->FindAll(); }, {"Supplier", "Supplier_ID"},
         3, {"国药控股医药有限公司", "F001"}, {"九州通医药有限公司", "F003"}},
        {"Thistrel20 FindAll", [this] { return create<MaterialSupplierCatalog>()->FindAll(); },
         {"Supplier", "Supplier_ID"}, 2, {"威高集团有限公司", "M001"}, {"康德莱医疗器械有限公司", "M002"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        Recordset rs = c.call();
        EXPECT_EQ(rs.columnNames(), c.fields);
        // ASSERT stops this test on a wrong count, so front and back are only taken from a vector
        // of the expected size. The zero-row case skips them, since front on an empty vector is
        // undefined.
        ASSERT_EQ(rs.RecordCount(), c.rows);
        const std::vector<QStringList> rows = rowsOf(rs);
        if (c.rows == 0) {
            EXPECT_TRUE(rs.Eof());
            continue;
        }
        EXPECT_EQ(rows.front(), c.firstRow);
        EXPECT_EQ(rows.back(), c.lastRow);
    }
}

TEST_F(DictionaryServersTest, HospitalLimitsAreMoneyAndNeverNull)
{
    Recordset rs = create<HospitalConfige>()->GetHospatelInformation();
    // The limit must come back as a Currency value, not only as text.
    EXPECT_EQ(rs.Fields("Alert_Limit").Value().value<Currency>(), Currency(Demo::AlertLimit));

    // A configuration stored without limits still reads as amounts.
    store->execute("update hiscomm.dbo.hospital_config set Alert_Limit = null, Stop_Limit = null");
    rs = create<HospitalConfige>()->GetHospatelInformation();
    // A limit stored as null reads as a zero Currency rather than failing.
    EXPECT_EQ(rs.Fields("Alert_Limit").Cur(), Currency());
    EXPECT_EQ(rs.Fields("Stop_Limit").Cur(), Currency());

    // A second row stored by mistake does not make two answers.
    store->execute("insert into hiscomm.dbo.hospital_config (Hospital, Alert_Limit, Stop_Limit)"
                   " values ('另一医院', 1, 1)");
    EXPECT_EQ(create<HospitalConfige>()->GetHospatelInformation().RecordCount(), 1);

    store->execute("delete from hiscomm.dbo.hospital_config");
    // With no configuration row the answer is an empty recordset, not an error.
    EXPECT_TRUE(create<HospitalConfige>()->GetHospatelInformation().Eof());
}

TEST_F(DictionaryServersTest, DepartmentWithBlankWardHasNoWardRow)
{
    // A blank ward code and a null ward code both count as no ward.
    store->execute("insert into hiscomm.dbo.dept_vs_ward (dept_code, ward_code) values ('1101', '')");
    store->execute("insert into hiscomm.dbo.dept_vs_ward (dept_code, ward_code) values ('1102', null)");
    EXPECT_TRUE(create<DeptVsWard>()->FindByDeptCode("1101").Eof());
    EXPECT_TRUE(create<DeptVsWard>()->FindByDeptCode("1102").Eof());
    // Codes compare as the hospital's databases compare them.
    EXPECT_EQ(column(create<DeptVsWard>()->FindByDeptCode("0301 "), "Ward_Code"), QStringList{Demo::WardCode});
}

TEST_F(DictionaryServersTest, DepartmentsByInputCode)
{
    // A department whose input code is exactly what other codes begin with.
    store->execute("insert into hiscomm.dbo.dept_dict (dept_code, dept_name, input_code, clinic_attr)"
                   " values ('0999', '内科门诊', 'NK', '0')");
    // A code holding '%' shows whether the typed text is matched literally or as a pattern.
    store->execute("insert into hiscomm.dbo.dept_dict (dept_code, dept_name, input_code, clinic_attr)"
                   " values ('0998', '百分科', 'A%B', '0')");
    struct Case {
        QString typed;
        QStringList codes;  // Dept_Code in result order
    };
    // Typed text is trimmed and compared without case as a prefix of input_code. "nk" lists 0999
    // (exactly NK) first, then 0300, 0301 and 0302 in code order. '%' and '_' match only
    // themselves, so "%" and "_K" find nothing while "A%" finds A%B. Empty or blank text gives no
    // rows.
    const std::vector<Case> cases = {
        {"xyf", {"1101"}},
        {" XY ", {"1101"}},
        {"nk", {"0999", "0300", "0301", "0302"}},  // the exact code first, then code order
        {"NKB", {"0300"}},
        {"A%", {"0998"}},   // typed characters are letters, not patterns
        {"%", {}},
        {"_K", {}},
        {"", {}},
        {"   ", {}},
        {"QQQ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(column(create<Depts>()->FindByInputcode(c.typed), "Dept_Code"), c.codes);
    }

    struct Pick {
        QString typed;
        bool found;
        QString name;
        QString code;
    };
    // FindByPym reports whether it found a department and fills ItemName and ItemCode; on a miss
    // both are empty. An exact input code beats codes that only begin with it, so WK picks 0401,
    // not 0400. An apostrophe in the text is simply a miss.
    const std::vector<Pick> picks = {
        {"zyf", true, "中药房", "1102"},
        {"NK", true, "内科门诊", "0999"},
        {"nkb", true, "内科病区", "0300"},
        {"WK", true, "外科", "0401"},  // exact match beats the ward 0400 that comes first by code
        {"QQQ", false, "", ""},
        {"", false, "", ""},
        {"XY'F", false, "", ""},
    };
    auto input = create<LocalDeptInput>();
    for (const Pick& p : picks) {
        SCOPED_TRACE(p.typed.toStdString());
        // A miss after a hit leaves no stale answer behind.
        ASSERT_TRUE(input->FindByPym(QStringLiteral("XYF"), QStringLiteral("/nonexistent")));
        // A copy of the typed text is passed and compared afterwards, so FindByPym must leave the
        // caller's string unchanged. The second argument names a folder that does not exist, yet
        // the lookups still answer.
        const QString typed = p.typed;
        EXPECT_EQ(input->FindByPym(typed, QStringLiteral("/nonexistent")), p.found);
        EXPECT_EQ(input->ItemName, p.name);
        EXPECT_EQ(input->ItemCode, p.code);
        EXPECT_EQ(typed, p.typed);
    }
}

// ----------------------------------------------------------------- copies

class TransfersFileTest : public ::testing::Test
{
protected:
    // An invalid temporary folder fails the test before any copy is tried.
    void SetUp() override
    {
        ASSERT_TRUE(input.isValid());
        ASSERT_TRUE(program.isValid());
        ASSERT_TRUE(outside.isValid());
    }

    // ASSERT_TRUE here returns only from write, not from the calling test, which then fails on the
    // missing content.
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // A missing or unreadable file reads as empty, so a comparison with expected bytes fails
    // instead of throwing.
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    using Member = void (TransfersFile::*)(const QString&, const QString&);
    // The member pointers are in the same order as dictionaryFiles(), so index i pairs each member
    // with its file.
    static std::vector<Member> members()
    {
        return {&TransfersFile::LocalCopyPhamName,     &TransfersFile::LocalCopyDept,
                &TransfersFile::LocalCopyArea,         &TransfersFile::LocalCopyPriceName,
                &TransfersFile::LocalCopyCountry,      &TransfersFile::LocalCopyNation,
                &TransfersFile::LocalCopySupply,       &TransfersFile::LocalCopyUnitContract,
                &TransfersFile::LocalCopyClinicName,   &TransfersFile::LocalCopyMaterialName,
                &TransfersFile::LocalCopyMaterialSupplier};
    }

    QTemporaryDir input;
    QTemporaryDir program;
    QTemporaryDir outside;
    TransfersFile copier;
};

TEST_F(TransfersFileTest, EachMemberCopiesItsOwnFileAndSkipsAbsentOnes)
{
    const QStringList files = TransfersFile::dictionaryFiles();
    ASSERT_EQ(files.size(), 11);
    ASSERT_EQ(int(members().size()), files.size());
    for (int i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].toStdString());
        // Only this member's file is there; every other member copies nothing.
        QDir(program.path()).removeRecursively();
        QDir().mkpath(program.path());
        QDir(input.path()).removeRecursively();
        QDir().mkpath(input.path());
        write(input.filePath(files[i]), "dictionary " + QByteArray::number(i));
        // All eleven members run. Each one whose file is absent must return quietly, since an
        // exception here fails the test.
        for (Member m : members())
            (copier.*m)(input.path(), program.path());
        // The program folder must hold exactly one file, with this index's bytes, so each member
        // copies only its own file.
        EXPECT_EQ(QDir(program.path()).entryList(QDir::Files), QStringList{files[i]});
        EXPECT_EQ(read(program.filePath(files[i])), "dictionary " + QByteArray::number(i));
    }
}

TEST_F(TransfersFileTest, ACopyReplacesTheOldFileWhole)
{
    // Shorter new content over a longer old file shows the target is replaced whole, with no tail
    // of old bytes and no Dept.dic.part left behind.
    write(input.filePath("Dept.dic"), "new");
    write(program.filePath("Dept.dic"), "an older and longer dictionary");
    copier.LocalCopyDept(input.path(), program.path());
    EXPECT_EQ(read(program.filePath("Dept.dic")), "new");
    EXPECT_FALSE(QFile::exists(program.filePath("Dept.dic.part")));

    // The program folder given as the input folder copies onto itself intact.
    copier.LocalCopyDept(program.path(), program.path());
    EXPECT_EQ(read(program.filePath("Dept.dic")), "new");
}

TEST_F(TransfersFileTest, FoldersAndLinksThatLeadElsewhereAreRefused)
{
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QString inputPath;
        QString appPath;
        qint32 number;
        QString says;
    };
    const QString missing = input.path() + "/no-such-folder";
    // Errors about the file itself name it under the canonical path of the input folder, so the
    // expected text is built the same way.
    const QString inputFile = QFileInfo(input.path()).canonicalFilePath() + "/Dept.dic";
    // The cases run in order on the same folders. The second writes Dept.dic, the third turns it
    // into a link to a file outside, and the fourth turns the link into a folder. Number 76 is for
    // a missing folder, 75 for an input file that is a link or a folder.
    const std::vector<Case> cases = {
        {"missing input folder", [] {}, missing, program.path(), 76, QStringLiteral("路径未找到: ") + missing},
        {"missing program folder", [this] { write(input.filePath("Dept.dic"), "d"); }, input.path(), missing, 76,
         QStringLiteral("路径未找到: ") + missing},
        {"input file is a link out of the folder",
         [this] {
             write(outside.filePath("secret.txt"), "not a dictionary");
             QFile::remove(input.filePath("Dept.dic"));
             // This ASSERT_TRUE returns only from the lambda, so the copy below still runs.
             ASSERT_TRUE(QFile::link(outside.filePath("secret.txt"), input.filePath("Dept.dic")));
         },
         input.path(), program.path(), 75, QStringLiteral("路径/文件访问错误: ") + inputFile},
        {"input file is a folder",
         [this] {
             QFile::remove(input.filePath("Dept.dic"));
             ASSERT_TRUE(QDir(input.path()).mkdir("Dept.dic"));
         },
         input.path(), program.path(), 75, QStringLiteral("路径/文件访问错误: ") + inputFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        try {
            copier.LocalCopyDept(c.inputPath, c.appPath);
            ADD_FAILURE() << "no error";
        } catch (const AppError& e) {
            EXPECT_EQ(e.Number, c.number);
            EXPECT_EQ(e.Source, QStringLiteral("Pommerin.transfersfile"));
            EXPECT_EQ(e.Description.toStdString(), c.says.toStdString());
        }
        // After every refusal, nothing may have reached the program folder.
        EXPECT_FALSE(QFile::exists(program.filePath("Dept.dic")));
    }
}

TEST_F(TransfersFileTest, ALinkAtTheTargetIsReplacedNotWrittenThrough)
{
    // The program's Area.dic is a link to a file outside. The copy must replace the link with a
    // plain file and leave the outside file as it was.
    write(outside.filePath("victim.txt"), "keep me");
    ASSERT_TRUE(QFile::link(outside.filePath("victim.txt"), program.filePath("Area.dic")));
    write(input.filePath("Area.dic"), "areas");
    copier.LocalCopyArea(input.path(), program.path());
    EXPECT_EQ(read(outside.filePath("victim.txt")), "keep me");
    EXPECT_FALSE(QFileInfo(program.filePath("Area.dic")).isSymLink());
    EXPECT_EQ(read(program.filePath("Area.dic")), "areas");
}

}  // namespace
