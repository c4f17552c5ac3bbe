#include "InsuranceTestSupport.h"

#include "insurance/AuditMessages.h"
#include "support/Utf8.h"

namespace {

class InsuranceMessages : public InsuranceTest
{
protected:
    // The registration of stay T0123452 with a Null AAC004 and values that
    // XML would take for markup, three diagnoses, and the mapping of one of
    // the order's two items.
    void addPatient()
    {
        exec(u8("insert into medrec.dbo.ZNSF_JBXX (AKC190,AKC191,AAC003,AAC004,AAC006,AAC017,AAC002,AAA028,"
                "AAE141,AAE140,AKC021,AKC194,AAE030,AAE031,AKA130,AAZ532,AAE376,AAZ307,AAE386,AAZ263,AAZ570,"
                "APE150) values ('T0123452','ZY01','王<五>',NULL,'1960-05-01','01','ID9','001','01','310',"
                "'11','21','2024-03-01','2024-03-01','21','B&C','9','0301','内科一','D002','7','X')"));
        addDiagnosis(1, "E11.900", "2型糖尿病");
        addDiagnosis(2, "I10.x00", "高血压 \"Ⅱ\"");
        addDiagnosis(3, "J18.900", "肺炎");
        exec(u8("insert into hiscomm.dbo.ZYB_VS_His (YYCode,DClass,ybcode,ybname) values "
                "('Y0002','乙','XJ01DDT002','头孢曲松注射剂')"));
    }
    void addDiagnosis(int row, const char* code, const char* name)
    {
        exec(QStringLiteral("insert into medrec.dbo.ZNSF_ZDXX (AKC190,row_no,AKA174,AKA015,AKA120,AKA121,AAZ263,"
                            "AAC003,AKA016,AKA019) values ('T0123452',?,?,'1',?,?,'D002','李明','1','2024-03-01')"),
             {row, QString::number(row), QString::fromUtf8(code), u8(name)});
    }

    static InsuranceOrder order()
    {
        InsuranceOrder o;
        o.patientId = QStringLiteral("T012345");
        o.visitId = 2;
        o.orderClass = u8("药品");
        o.orderNo = 5;
        o.orderSubNo = 1;
        o.billingAttribute = u8("正常计价");
        o.chargeType = u8("市医保");
        o.chargeLines = {
            {u8("头孢曲松钠"), QStringLiteral("1g"), u8("支"), QStringLiteral("2.5"), QStringLiteral("Y0002"),
             QStringLiteral("12.50")},
            {u8("注射器&针头"), QStringLiteral("5ml"), u8("个"), u8("3个"), QStringLiteral("M0009"), QString()},
        };
        return o;
    }
};

// The staff message as the library gets it, byte for byte: the GBK of the
// operator's name, the untrimmed department code, CR LF line ends, no line
// end after the last element.
TEST_F(InsuranceMessages, StaffMessageBytes)
{
    answer(0, QString());
    EXPECT_TRUE(SendStaffMessage(QStringLiteral("T0123452")));
    const QByteArray expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<INPA>\r\n<COMM>\r\n<AKB020>0413728</AKB020>\r\n"
        "<H_AAE141>1</H_AAE141>\r\n<YQBZ>01|02|0301</YQBZ>\r\n<XXLXM>4001</XXLXM>\r\n<YWCJBM>2</YWCJBM>\r\n"
        "<H_AAE036>2024-03-07 09:05:03</H_AAE036>\r\n<H_AAE011>\xD5\xC5\xBB\xA4\xCA\xBF</H_AAE011>\r\n"
        "<H_KSBM>0301 </H_KSBM>\r\n</COMM><DETAIL>\r\n<AKB020>0413728</AKB020><AKC190>T0123452</AKC190>"
        "</DETAIL></INPA>";
    EXPECT_EQ(request(1), expected);
    EXPECT_TRUE(ui.shown.empty());
}

// The audit request of a two-line order, byte for byte: the envelope, the
// registration (Null as an empty element, markup characters escaped), three
// diagnoses back to back, a mapped and an unmapped line, quantities and
// prices read as numbers, and each line's own time.
TEST_F(InsuranceMessages, AuditRequestBytes)
{
    addPatient();
    answer(0, QString());
    times = {QDateTime(QDate(2024, 3, 7), QTime(9, 5, 3)), QDateTime(QDate(2024, 3, 7), QTime(9, 5, 3)),
             QDateTime(QDate(2024, 3, 7), QTime(9, 5, 4))};
    EXPECT_TRUE(RequestInsuranceAudit(QStringLiteral("T0123452"), order()));

    const QString expected = u8(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<INPA>\r\n<COMM>\r\n<AKB020>0413728</AKB020>\r\n"
        "<H_AAE141>1</H_AAE141>\r\n<YQBZ>01|02|0301</YQBZ>\r\n<XXLXM>2001</XXLXM>\r\n<YWCJBM>2</YWCJBM>\r\n"
        "<H_AAE036>2024-03-07 09:05:03</H_AAE036>\r\n<H_AAE011>张护士</H_AAE011>\r\n"
        "<H_KSBM>0301 </H_KSBM>\r\n</COMM><DETAIL>"
        "<HOSPITALMAIN><AKB020>0413728</AKB020>\r\n<AKC190>T0123452</AKC190><AKC191>ZY01</AKC191>\r\n"
        "<YKE099>999999999</YKE099><AAC003>王&lt;五&gt;</AAC003>\r\n<AAC004></AAC004><AAC006>1960-05-01</AAC006>\r\n"
        "<AAC017>01</AAC017><AAC002>ID9</AAC002>\r\n<AAA028>001</AAA028><AAE141>01</AAE141>\r\n"
        "<AAE140>310</AAE140><AKC021>11</AKC021>\r\n<AAC031>1</AAC031><AKC194>21</AKC194>\r\n"
        "<AAE030>2024-03-01</AAE030><AAE031>2024-03-01</AAE031>\r\n<APE991>0</APE991><AKA130>21</AKA130>\r\n"
        "<AAZ532>B&amp;C</AAZ532><AAE376>9</AAE376>\r\n<AAZ307>0301</AAZ307><AAE386>内科一</AAE386>\r\n"
        "<AAZ263>D002</AAZ263><AAZ570>7</AAZ570>\r\n<AKA122>疾病大类</AKA122><AAE100>0</AAE100>"
        "<APE712></APE712><APE145></APE145>\r\n<APE146></APE146><APE147>0</APE147><APE148>0</APE148>"
        "<APE149></APE149>\r\n<APE150>X</APE150><APE151>0</APE151></HOSPITALMAIN>"
        "<DIAGNOSES><DIAGNOSESNUM>3</DIAGNOSESNUM>"
        "<DIAGNOSE><AKA174>1</AKA174><AKA015>1</AKA015>\r\n<AKA120>E11.900</AKA120><AKA121>2型糖尿病</AKA121>\r\n"
        "<AAZ263>D002</AAZ263><AAC003>李明</AAC003>\r\n<AKA016>1</AKA016><AKA019>2024-03-01</AKA019></DIAGNOSE>"
        "<DIAGNOSE><AKA174>2</AKA174><AKA015>1</AKA015>\r\n<AKA120>I10.x00</AKA120>"
        "<AKA121>高血压 &quot;Ⅱ&quot;</AKA121>\r\n"
        "<AAZ263>D002</AAZ263><AAC003>李明</AAC003>\r\n<AKA016>1</AKA016><AKA019>2024-03-01</AKA019></DIAGNOSE>"
        "<DIAGNOSE><AKA174>3</AKA174><AKA015>1</AKA015>\r\n<AKA120>J18.900</AKA120><AKA121>肺炎</AKA121>\r\n"
        "<AAZ263>D002</AAZ263><AAC003>李明</AAC003>\r\n<AKA016>1</AKA016><AKA019>2024-03-01</AKA019></DIAGNOSE>"
        "</DIAGNOSES>"
        "<HOSPITALLIST><HOSPITALLISTNUM>2</HOSPITALLISTNUM>"
        "<HOSPITALDETAILS>\r\n<AKC190>T0123452</AKC190><AAE428>1</AAE428>\r\n<AAE429>1</AAE429><AKA017>A</AKA017>\r\n"
        "<AKC220>5</AKC220><AAE037>2024-03-07 09:05:03</AAE037>\r\n<AKC310>1</AKC310><YKC610>1</YKC610>\r\n"
        "<AAZ603>1</AAZ603><APE896></APE896><AKE003>乙</AKE003>\r\n<AKE001>XJ01DDT002</AKE001>"
        "<AKE002>头孢曲松注射剂</AKE002>\r\n<AKE006>头孢曲松钠</AKE006>\r\n<AKA063></AKA063><AKC226>2.5</AKC226>\r\n"
        "<AKE130>支</AKE130><AKC225>12.5</AKC225>\r\n<AKB065>0</AKB065><AKA074>1g</AKA074>\r\n"
        "<AKA207>0</AKA207><AKA208>0</AKA208>\r\n<AKE135></AKE135><AKE025></AKE025>\r\n"
        "<AKC229></AKC229><AKA072></AKA072>\r\n<AKA504></AKA504><AKA181></AKA181>\r\n"
        "<AKA503></AKA503><AKA071>0</AKA071>\r\n<AKE131></AKE131><APE712></APE712>\r\n"
        "<AAZ263>N0005</AAZ263><AAC003>张护士</AAC003>\r\n<AAZ307>0301</AAZ307><AAE386>内科一</AAE386>"
        "</HOSPITALDETAILS>"
        "<HOSPITALDETAILS>\r\n<AKC190>T0123452</AKC190><AAE428>1</AAE428>\r\n<AAE429>1</AAE429><AKA017>A</AKA017>\r\n"
        "<AKC220>5</AKC220><AAE037>2024-03-07 09:05:04</AAE037>\r\n<AKC310>1</AKC310><YKC610>2</YKC610>\r\n"
        "<AAZ603>1</AAZ603><APE896></APE896><AKE003></AKE003>\r\n<AKE001></AKE001>"
        "<AKE002></AKE002>\r\n<AKE006>注射器&amp;针头</AKE006>\r\n<AKA063></AKA063><AKC226>3</AKC226>\r\n"
        "<AKE130>个</AKE130><AKC225>0</AKC225>\r\n<AKB065>0</AKB065><AKA074>5ml</AKA074>\r\n"
        "<AKA207>0</AKA207><AKA208>0</AKA208>\r\n<AKE135></AKE135><AKE025></AKE025>\r\n"
        "<AKC229></AKC229><AKA072></AKA072>\r\n<AKA504></AKA504><AKA181></AKA181>\r\n"
        "<AKA503></AKA503><AKA071>0</AKA071>\r\n<AKE131></AKE131><APE712></APE712>\r\n"
        "<AAZ263>N0005</AAZ263><AAC003>张护士</AAC003>\r\n<AAZ307>0301</AAZ307><AAE386>内科一</AAE386>"
        "</HOSPITALDETAILS>"
        "</HOSPITALLIST></DETAIL>\r\n</INPA>");
    const QByteArray sent = request(1);
    EXPECT_EQ(fromAnsi(sent), expected);
    EXPECT_EQ(sent, toAnsi(expected));
    EXPECT_TRUE(sent.contains("<H_AAE011>\xD5\xC5\xBB\xA4\xCA\xBF</H_AAE011>"));
    EXPECT_TRUE(ui.shown.empty());
}

// An order without charge lines still goes out, with the count 0.
TEST_F(InsuranceMessages, OrderWithoutChargeLines)
{
    addPatient();
    answer(0, QString());
    InsuranceOrder o = order();
    o.chargeLines.clear();
    EXPECT_TRUE(RequestInsuranceAudit(QStringLiteral("T0123452"), o));
    EXPECT_TRUE(request(1).endsWith(
        "</DIAGNOSES><HOSPITALLIST><HOSPITALLISTNUM>0</HOSPITALLISTNUM></HOSPITALLIST></DETAIL>\r\n</INPA>"));
}

// The patient parts are kept for the stay: a second request sends them as
// first built although the rows changed since, and a request for another stay
// builds its own and sends nothing of the first patient.
TEST_F(InsuranceMessages, PatientPartsKeptForTheStay)
{
    addPatient();
    answer(0, QString());
    const QString key = QStringLiteral("T0123452");
    ASSERT_TRUE(RequestInsuranceAudit(key, order()));
    exec(u8("update medrec.dbo.ZNSF_JBXX set AAC003='改名' where AKC190='T0123452'"));
    ASSERT_TRUE(RequestInsuranceAudit(key, order()));
    const QString first = fromAnsi(request(1));
    const QString second = fromAnsi(request(2));
    EXPECT_TRUE(second.contains(u8("<AAC003>王&lt;五&gt;</AAC003>")));
    EXPECT_EQ(first.section(QStringLiteral("</COMM><DETAIL>"), 1).section(QStringLiteral("<HOSPITALLIST>"), 0, 0),
              second.section(QStringLiteral("</COMM><DETAIL>"), 1).section(QStringLiteral("<HOSPITALLIST>"), 0, 0));

    exec(u8("insert into medrec.dbo.ZNSF_JBXX (AKC190,AAC003) values ('P0013','赵六')"));
    exec(u8("insert into medrec.dbo.ZNSF_ZDXX (AKC190,row_no,AKA120) values ('P0013',1,'K35.800')"));
    ASSERT_TRUE(RequestInsuranceAudit(QStringLiteral("P0013"), order()));
    const QString third = fromAnsi(request(3));
    EXPECT_TRUE(third.contains(u8("<AKC190>P0013</AKC190><AKC191></AKC191>")));
    EXPECT_TRUE(third.contains(QStringLiteral("<DIAGNOSESNUM>1</DIAGNOSESNUM>")));
    EXPECT_FALSE(third.contains(u8("王&lt;五&gt;")));
    EXPECT_FALSE(third.contains(QStringLiteral("E11.900")));
    EXPECT_TRUE(ui.shown.empty());
}

// Missing registration or diagnoses are told in their boxes, and the request
// goes out with what there is; a missing diagnosis is told at every save.
TEST_F(InsuranceMessages, MissingPatientRows)
{
    answer(0, QString());
    EXPECT_TRUE(RequestInsuranceAudit(QStringLiteral("T0123452"), order()));
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, u8("未得到此病人的医保登记信息。"));
    EXPECT_EQ(ui.shown[0].title, u8("智能审核"));
    EXPECT_EQ(ui.shown[0].icon, vbCritical);
    EXPECT_TRUE(request(1).contains("</COMM><DETAIL><HOSPITALLIST>"));

    exec(u8("insert into medrec.dbo.ZNSF_JBXX (AKC190,AAC003) values ('T0123452','王五')"));
    ui.clear();
    for (int save = 2; save <= 3; ++save) {
        EXPECT_TRUE(RequestInsuranceAudit(QStringLiteral("T0123452"), order()));
        ASSERT_EQ(ui.shown.size(), 1u) << "save " << save;
        EXPECT_EQ(ui.shown[0].text, u8("未得到此病人的诊断信息,请先录入诊断信息。"));
        EXPECT_EQ(ui.shown[0].icon, vbCritical);
        const QString sent = fromAnsi(request(save));
        EXPECT_TRUE(sent.contains(u8("</APE151></HOSPITALMAIN><HOSPITALLIST>"))) << "save " << save;
        ui.clear();
    }
}

// The SQL values travel bound: a visit key or an item code with a quote
// finds its own rows and changes no statement.
TEST_F(InsuranceMessages, KeysWithQuotesAreValuesOnly)
{
    exec(u8("insert into medrec.dbo.ZNSF_JBXX (AKC190,AAC003) values ('O''B1','欧')"));
    exec(u8("insert into medrec.dbo.ZNSF_ZDXX (AKC190,row_no,AKA120) values ('O''B1',1,'A00')"));
    exec(u8("insert into hiscomm.dbo.ZYB_VS_His (YYCode,DClass,ybcode,ybname) values ('X''1','甲','YB1','名')"));
    answer(0, QString());
    InsuranceOrder o = order();
    o.chargeLines.resize(1);
    o.chargeLines[0].priceItemCode = QStringLiteral("X'1");
    EXPECT_TRUE(RequestInsuranceAudit(QStringLiteral("O'B1"), o));
    const QString sent = fromAnsi(request(1));
    EXPECT_TRUE(sent.contains(u8("<AKC190>O&apos;B1</AKC190><AKC191></AKC191>")));
    EXPECT_TRUE(sent.contains(u8("<AKE003>甲</AKE003>")));
    EXPECT_TRUE(ui.shown.empty());
}

// Without the SQL execution server nothing is sent: the build and the request
// each report that it cannot be created, and the save is refused.
TEST_F(InsuranceMessages, NoSqlServer)
{
    addPatient();
    answer(0, QString());
    ServerTestHooks::setNotCreatable(QStringLiteral("Tarvello.SQLExcute"), true);
    EXPECT_FALSE(RequestInsuranceAudit(QStringLiteral("T0123452"), order()));
    EXPECT_EQ(ui.texts(), QStringList({u8("BuildAuditPatientXml 不能创建对象Tarvello.SQLExcute"),
                                       u8("RequestInsuranceAudit 不能创建对象Tarvello.SQLExcute")}));
    EXPECT_EQ(callCount(), 0);
    EXPECT_TRUE(gAuditMainXml.isEmpty());
}

// The class letter comes from the order's class name.
TEST(InsuranceClassLetter, FromTheOrderClass)
{
    const struct {
        const char* orderClass;
        const char* letter;
    } cases[] = {{"药品", "A"}, {"化验", "C"}, {"检查", "D"}, {"手术", "F"}, {"护理", "K"},
                 {"治疗", "Z"}, {"", "Z"},     {"西药", "Z"}, {"药品 ", "Z"}};
    for (const auto& c : cases)
        EXPECT_EQ(AuditXml::classLetter(u8(c.orderClass)), QString::fromLatin1(c.letter)) << c.orderClass;
}

// Quantities and prices: the number a cell starts with, plainly written.
TEST(InsuranceNumbers, LeadingNumberOfACell)
{
    const struct {
        const char* cell;
        const char* sent;
    } cases[] = {
        {"2.5", "2.5"},   {"3个", "3"},     {"", "0"},          {"盒", "0"},   {"12.50", "12.5"},
        {"0.25", "0.25"}, {" 1 2", "12"},   {"-1.5", "-1.5"},   {"1e3", "1000"}, {".5", "0.5"},
        {"100", "100"},   {"0.10元", "0.1"}, {"123456789.0001", "123456789.0001"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AuditXml::leadingNumber(u8(c.cell)), QString::fromLatin1(c.sent)) << c.cell;
}

// The visit key joins id and number and drops the spaces at both ends.
TEST(InsuranceVisitKey, IdThenNumber)
{
    EXPECT_EQ(visitKey(QStringLiteral("P001"), 3), QStringLiteral("P0013"));
    EXPECT_EQ(visitKey(QStringLiteral(" T012345"), 2), QStringLiteral("T0123452"));
    EXPECT_EQ(visitKey(QStringLiteral("P 1"), 12), QStringLiteral("P 112"));
}

} // namespace
