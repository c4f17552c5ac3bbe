/*
 * Gives the program one shared printer and works with its paper forms through the PaperFormPrinter
 * wrapper: it lists the forms, stores user forms in the settings and selects a form by exact size.
 * SelectPaperForm opens the printer and looks the size up with FindPaperForm. When the size is
 * absent, it adds a form under the caller's name and searches again; it then sets the printer's
 * page size and registers positions past the standard ones with the print surface. A position is a
 * 1-based index into forms(), and paperFormByNumber reads back the same list. Test hooks replace
 * the printer opener and the system name.
 */
#include "printing/ModPrintSet.h"

#include "platform/AppError.h"
#include "platform/PrintSurface.h"
#include "platform/SettingsStore.h"
#include "platform/UiServices.h"

#include <QPrinter>
#include <QPrinterInfo>
#include <QSysInfo>

namespace {

// Once a test hook sets these, they replace the real printer and system name; reset clears both.
std::function<std::unique_ptr<PaperFormPrinter>()> gOpener;
std::function<QString()> gOsName;

const QString FormsApp = QStringLiteral("PaperForms");

int twipsOfMicrons(qint32 microns)
{
    // A twip is 1/1440 inch and an inch is 25400 microns, so 200000 µm (200 mm) gives 200000 ×
    // 1440 / 25400 ≈ 11338.6, which rounds to 11339.
    return qRound(double(microns) * 1440.0 / 25400.0);
}

PaperFormSize micronsOf(const QPageSize& size)
{
    const QSizeF mm = size.size(QPageSize::Millimeter);
    // Millimetres are scaled to thousandths and rounded, so A4's 210 × 297 mm becomes 210000 ×
    // 297000.
    return PaperFormSize{qRound(mm.width() * 1000.0), qRound(mm.height() * 1000.0)};
}

// Windows paper numbers 1 to 13 in their order.
const std::vector<QPageSize::PageSizeId>& standardNumbers()
{
    // Index i holds paper number i + 1. Letter fills numbers 1 and 2 and A4 fills 9 and 10, so the
    // positions line up with the surface's numbers.
    static const std::vector<QPageSize::PageSizeId> ids{
        QPageSize::Letter, QPageSize::Letter, QPageSize::Tabloid, QPageSize::Ledger,
        QPageSize::Legal, QPageSize::Statement, QPageSize::ExecutiveStandard, QPageSize::A3,
        QPageSize::A4, QPageSize::A4, QPageSize::A5, QPageSize::JisB4, QPageSize::JisB5};
    return ids;
}

bool isPdfPrinter(const QPrinter& printer)
{
    return printer.outputFormat() == QPrinter::PdfFormat;
}

// The program's printer seen through the form operations.
class QtPaperFormPrinter : public PaperFormPrinter
{
public:
    explicit QtPaperFormPrinter(QPrinter& printer) : printer_(printer) {}

    QString deviceName() const override
    {
        return isPdfPrinter(printer_) ? QStringLiteral("PDF") : printer_.printerName();
    }

    std::vector<PaperForm> forms() const override
    {
        // The papers every printer driver lists first, at the numbers the
        // print surface takes them by (9 is A4, 13 B5 …), so that a paper
        // number found here means the same sheet there.
        std::vector<PaperForm> list;
        // Marks the sizes already listed so the PDF branch lists no standard size twice. The queue
        // branch does not read it, so a size can repeat there, and FindPaperForm takes the first
        // match.
        std::vector<bool> used(size_t(QPageSize::LastPageSize) + 1, false);
        for (QPageSize::PageSizeId id : standardNumbers()) {
            const QPageSize size{id};
            list.push_back(PaperForm{size.name(), micronsOf(size)});
            used[size_t(id)] = true;
        }
        if (isPdfPrinter(printer_)) {
            for (int id = 0; id <= int(QPageSize::LastPageSize); ++id) {
                // Custom is skipped, since it has no size of its own.
                if (id == int(QPageSize::Custom) || used[size_t(id)])
                    continue;
                const QPageSize size{QPageSize::PageSizeId(id)};
                list.push_back(PaperForm{size.name(), micronsOf(size)});
            }
        } else {
            const QPrinterInfo info = QPrinterInfo::printerInfo(printer_.printerName());
            for (const QPageSize& size : info.supportedPageSizes())
                list.push_back(PaperForm{size.name(), micronsOf(size)});
        }
        // Values are "cx,cy" in microns, as addForm writes them. A value without exactly two parts
        // is skipped, and a part that does not parse counts as 0.
        for (const auto& [name, value] : GetAllSettings(FormsApp, deviceName())) {
            const QStringList parts = value.split(QLatin1Char(','));
            if (parts.size() != 2)
                continue;
            list.push_back(PaperForm{name, PaperFormSize{parts[0].trimmed().toInt(), parts[1].trimmed().toInt()}});
        }
        return list;
    }

    int addForm(const PaperForm& form) override
    {
        // Names are compared without case, so "16k" clashes with a stored "16K"; the sizes are not
        // compared.
        for (const PaperForm& existing : forms()) {
            if (existing.name.compare(form.name, Qt::CaseInsensitive) == 0)
                return PaperFormError::FormExists;
        }
        try {
            SaveSetting(FormsApp, deviceName(), form.name,
                        QStringLiteral("%1,%2").arg(form.size.cx).arg(form.size.cy));
        } catch (const AppError&) {
            // When the settings store raises AppError, this reports access denied and the form
            // stays unlisted.
            return PaperFormError::AccessDenied;
        }
        return 0;
    }

    void selectForm(const QString& formName, const PaperFormSize& size) override
    {
        printer_.setPageSize(pageSizeOf(PaperForm{formName, size}));
    }

private:
    QPrinter& printer_;
};

}  // namespace

QPrinter& programPrinter()
{
    // Created on the first call and kept from then on; if no default queue exists at that first
    // call, all later output goes to PDF.
    static std::unique_ptr<QPrinter> printer;
    if (!printer) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        if (QPrinterInfo::defaultPrinter().isNull())
            printer->setOutputFormat(QPrinter::PdfFormat);
    }
    return *printer;
}

std::unique_ptr<PaperFormPrinter> openProgramPrinter()
{
    if (gOpener)
        return gOpener();
    QPrinter& printer = programPrinter();
    // A queue printer without a name gives nullptr, and the callers then skip the form work.
    if (!isPdfPrinter(printer) && printer.printerName().isEmpty())
        return nullptr;
    return std::make_unique<QtPaperFormPrinter>(printer);
}

qint16 FindPaperForm(PaperFormPrinter& printer, const PaperFormSize& size, QString& formName)
{
    formName.clear();
    const std::vector<PaperForm> forms = printer.forms();
    // A printer lists far fewer forms than 16 bits count; stop there anyway.
    for (size_t i = 0; i < forms.size() && i < size_t(std::numeric_limits<qint16>::max()); ++i) {
        if (forms[i].size == size) {
            formName = forms[i].name;
            // The first form in the list gives 1, so 0 can stand for "not found".
            return qint16(i + 1);
        }
    }
    return 0;
}

QString AddPaperForm(PaperFormPrinter& printer, const PaperFormSize& size, const QString& formName)
{
    const int error = printer.addForm(PaperForm{formName, size});
    if (error == 0)
        return formName;
    if (error == PaperFormError::AccessDenied)
        MsgBox(QStringLiteral("You do not have permissions to add a form to ") + printer.deviceName(),
               vbExclamation, QStringLiteral("Access Denied!"));
    else
        MsgBox(QStringLiteral("Error: ") + QString::number(error), vbOKOnly,
               QStringLiteral("Error Adding Form"));
    // Every failure, whatever its code, returns this same marker.
    return QStringLiteral("none");
}

qint32 SelectPaperForm(const QString& formName, qint32 hwnd, const PaperFormSize& size)
{
    Q_UNUSED(hwnd);
    std::unique_ptr<PaperFormPrinter> printer = openProgramPrinter();
    if (!printer)
        return 0;
    QString found;
    qint16 position = FindPaperForm(*printer, size, found);
    if (position == 0) {
        AddPaperForm(*printer, size, formName);
        // The second search is the only check on the add: if the size is still missing, 0 is
        // returned and nothing is selected.
        position = FindPaperForm(*printer, size, found);
        if (position == 0)
            return 0;
    }
    // The settings carry the caller's name, whatever the found form is called.
    printer->selectForm(formName.trimmed().left(31), size);
    // The surface takes the number as its paper; it knows the standard
    // numbers itself and learns the others here.
    if (position > qint16(standardNumbers().size()) && position != pprUser)
        PrintSurface::registerPaperForm(position, twipsOfMicrons(size.cx), twipsOfMicrons(size.cy));
    return position;
}

QString GetWindowsVersionName()
{
    const QString name = gOsName ? gOsName() : QSysInfo::prettyProductName();
    // A blank name counts as unknown: the user gets a message and the result is empty.
    if (name.trimmed().isEmpty()) {
        MsgBox(QStringLiteral("在试图获得系统版本号时发生了一个未知错误"), vbOKOnly, QStringLiteral("提示"));
        return QString();
    }
    return name;
}

std::optional<PaperForm> paperFormByNumber(qint32 number)
{
    std::unique_ptr<PaperFormPrinter> printer = openProgramPrinter();
    // Numbers are 1-based, so 0 or a negative number gives nullopt, as does a number past the end
    // of the list.
    if (!printer || number < 1)
        return std::nullopt;
    const std::vector<PaperForm> forms = printer->forms();
    if (size_t(number) > forms.size())
        return std::nullopt;
    return forms[size_t(number - 1)];
}

QPageSize pageSizeOf(const PaperForm& form)
{
    // Microns are divided by 1000 to give millimetres. ExactMatch keeps the size as given instead
    // of snapping it to a nearby standard size.
    return QPageSize(QSizeF(form.size.cx / 1000.0, form.size.cy / 1000.0), QPageSize::Millimeter,
                     form.name, QPageSize::ExactMatch);
}

namespace PaperFormTestHooks {
void setPrinterOpener(std::function<std::unique_ptr<PaperFormPrinter>()> opener)
{
    gOpener = std::move(opener);
}
void setOsName(std::function<QString()> name) { gOsName = std::move(name); }
void reset()
{
    gOpener = nullptr;
    gOsName = nullptr;
}
}  // namespace PaperFormTestHooks
