#include "pharmacy/windows/frmWJZSD.h"

#include "core/ErrorReporter.h"
#include "core/LoginIni.h"
#include "core/SharedWindow.h"
#include "db/Connection.h"
#include "db/SqliteConnection.h"
#include "pharmacy/CriticalValues.h"
#include "pharmacy/windows/PharmacyWidgets.h"
#include "platform/AppPaths.h"
#include "platform/DialogParts.h"
#include "platform/FlexGrid.h"
#include "platform/FlexGridColumns.h"
#include "platform/GridRowSource.h"
#include "platform/Twips.h"
#include "platform/UiServices.h"
#include "platform/VbValue.h"
#include "platform/Workbook.h"
#include "servers/CreateObject.h"
#include "servers/SQLExcute.h"
#include "servers/TarvelloDicts.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <vector>

namespace CV = CriticalValues;

frmWJZSD* frmWJZSD::sharedInstance()
{
    return sharedWindow<frmWJZSD>();
}

void frmWJZSD::openAsNew()
{
    // Nothing to forget: the list is the ward's, of no one patient.
}

frmWJZSD::frmWJZSD(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmWJZSD"));
    setWindowTitle(QStringLiteral("检验危机值查询"));
    exportFolder = userDataFolder() + QStringLiteral("/导出");

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    OptJC = namedControl<QRadioButton>(Frame1, "OptJC", QStringLiteral("检查"));
    OptJC->setChecked(true);
    OptJY = namedControl<QRadioButton>(Frame1, "OptJY", QStringLiteral("检验"));
    dtStartDate = namedDateBox(Frame1, "dtStartDate");
    dtEndDate = namedDateBox(Frame1, "dtEndDate");
    Comdept = new QComboBox(Frame1);
    Comdept->setObjectName(QStringLiteral("Comdept"));
    Comdept->setEditable(true);
    Comdept->setMinimumContentsLength(14);
    cmdQuery = namedControl<QPushButton>(Frame1, "cmdQuery", QStringLiteral("查询(&Q)"));
    CmdExport = namedControl<QPushButton>(Frame1, "CmdExport", QStringLiteral("导出(&E)"));
    cmdExit = namedControl<QPushButton>(Frame1, "cmdExit", QStringLiteral("退出(&X)"));
    VsfCharge = new FlexGrid(this);
    VsfCharge->setObjectName(QStringLiteral("VsfCharge"));

    auto* g = new QGridLayout(Frame1);
    g->addWidget(OptJC, 0, 0);
    g->addWidget(OptJY, 0, 1);
    addLabelledRow(g, 0, 2, QStringLiteral("查询时间(&T):"), dtStartDate);
    addLabelledRow(g, 0, 4, QStringLiteral("至(&N)"), dtEndDate);
    addLabelledRow(g, 0, 6, QStringLiteral("科室(&K):"), Comdept);
    g->addWidget(cmdQuery, 0, 8);
    g->addWidget(CmdExport, 0, 9);
    g->addWidget(cmdExit, 0, 10);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1, 0, Qt::AlignHCenter);
    layout->addWidget(VsfCharge, 1);
    resize(twipsToPixels(13000), twipsToPixels(9500));

    connect(cmdQuery, &QPushButton::clicked, this, &frmWJZSD::cmdQuery_Click);
    connect(CmdExport, &QPushButton::clicked, this, [this] { CmdExport_Click(); });
    connect(cmdExit, &QPushButton::clicked, this, &QWidget::close);

    LoadDepts();
    guarded([this] {
        SetGridLayout();
        // Lines are 330 twips high as the grid's default, so that a fill of
        // thousands is not resized line by line; the heading keeps its height.
        VsfCharge->setRowHeight(0, VsfCharge->RowHeight(0));
        VsfCharge->setDefaultRowHeight(330);
    });
}

frmWJZSD::~frmWJZSD() = default;

void frmWJZSD::LoadDepts()
{
    guarded([this] {
        WaitCursor wait;
        std::unique_ptr<Depts> depts = createOrRaise<Depts>(QStringLiteral("LoadDepts"));
        Recordset rs = depts->FindByClinicattr(QStringLiteral("0"));
        Comdept->clear();
        Comdept->addItem(QString());
        for (; !rs.Eof(); rs.MoveNext())
            Comdept->addItem(rs.Fields(QStringLiteral("Dept_Code")).Text() + QLatin1Char('|')
                             + rs.Fields(QStringLiteral("dept_name")).Text());
    });
}

void frmWJZSD::SetGridLayout()
{
    const QStringList headings = OptJC->isChecked() ? CV::examHeadings() : CV::labHeadings();
    VsfCharge->setRows(1);
    VsfCharge->setCols(int(headings.size()));
    VsfCharge->setFixedRows(1);
    VsfCharge->setFixedCols(1);
    for (int c = 0; c < headings.size(); ++c) {
        VsfCharge->setTextMatrix(0, c, headings[c]);
        VsfCharge->setColWidth(c, -1);
    }
    VsfCharge->setCellAlignment(0, 0, 0, int(headings.size()) - 1, flexAlignCenterCenter);
    const int widths[][2] = {{0, 600}, {1, 1100}, {5, 600}, {6, 600}, {10, 1100}};
    for (const auto& [col, width] : widths)
        VsfCharge->setColWidth(col, width);
    widenColumnsToFit(*VsfCharge, {0});
    VsfCharge->setEditable(0);
}

void frmWJZSD::cmdQuery_Click()
{
    guarded([this] {
        SetGridLayout();
        if (OptJC->isChecked())
            QueryExamReports();
        else
            QueryLabResults();
    });
}

void frmWJZSD::QueryExamReports()
{
    WaitCursor wait;
    const CV::Statement s = CV::examStatement(dtStartDate->date(), dtEndDate->date(), CV::deptCodeOf(Comdept->currentText()));
    std::unique_ptr<SQLExcute> sql = createOrRaise<SQLExcute>(QStringLiteral("QueryExamReports"));
    // The reports are kept as read, of the few fields they show, and go to
    // the grid once every row is read.
    CV::ExamLines lines(QDate::currentDate());
    sql->EachRowOfSQLText(
        s.sql, s.params, [&](const FieldNames& names) { lines.fieldsOf(names); },
        [&](RowCells& cells) { lines.add(cells); });
    VsfCharge->setRowSource(1, std::make_shared<TypedRows<CV::ExamReport>>(lines.takeRows(), &CV::ExamLines::cellText));
}

void frmWJZSD::QueryLabResults()
{
    WaitCursor wait;
    const CV::Statement s = CV::labStatement(dtStartDate->date(), dtEndDate->date(), CV::deptCodeOf(Comdept->currentText()));
    SqlConnectionHandle lab = labConnection();
    // Opening told what failed and where the connection is set; the window
    // stays as it is for another try.
    if (!lab.isOpen())
        return;
    Recordset rs;
    try {
        rs = lab.connection->execute(s.sql, s.params);
    } catch (...) {
        // The next query starts from a new connection.
        lab_.close();
        throw;
    }
    CV::LabLines lines;
    for (; !rs.Eof(); rs.MoveNext())
        lines.add(rs);
    VsfCharge->setRowSource(1, std::make_shared<TypedRows<CV::LabResult>>(lines.takeRows(), &CV::LabLines::cellText));
}

namespace {

// The login values and the store folder a direct connection is opened for.
QStringList labConnectionKey()
{
    const auto* store = dynamic_cast<const SqliteConnection*>(&Database::connection());
    return {gSqlServer, gSqlDatabase, gSqlUser, gSqlPassword, store ? store->folder() : QString()};
}

} // namespace

SqlConnectionHandle frmWJZSD::labConnection()
{
    // The embedded store's connection is kept while the window is open: a
    // new one would read every file's schema and each page of a month's
    // results from the files again on every query. A server's connection is
    // opened anew each time, as a server may drop one left idle while the
    // window stays open.
    if (lab_.isOpen()) {
        // The file is read again as opening reads it: values changed there
        // reach the next query.
        ReadLoginIni();
        if (labConnectionKey() == labOpenedFor_)
            return lab_;
        lab_.close();
    }
    SqlConnectionHandle opened = OpenSqlConnection();
    if (opened.isOpen() && gSqlServer == embeddedSqlServerName()) {
        lab_ = opened;
        labOpenedFor_ = labConnectionKey();
    }
    return opened;
}

QString frmWJZSD::CmdExport_Click()
{
    WaitCursor wait;
    WorkbookSheet sheet(QStringLiteral("sheet1"));
    // Ids and dates stay as written, not numbers or dates of the spreadsheet.
    sheet.setColumns(2, 7, 18, true);
    for (int r = 0; r < VsfCharge->Rows(); ++r)
        for (int c = 0; c < VsfCharge->Cols(); ++c)
            sheet.setText(r + 1, c + 1, VsfCharge->TextMatrix(r, c));
    if (!makePrivateFolder(exportFolder))
        return QString();
    const QString path = QDir(exportFolder).filePath(
        windowTitle() + QDateTime::currentDateTime().toString(QStringLiteral("_yyyyMMdd_HHmmss")) + QStringLiteral(".xlsx"));
    if (!writeNewWorkbook(path, {sheet}))
        return QString();
    wait.restore();
    openExportedFile(path, windowTitle());
    return path;
}
