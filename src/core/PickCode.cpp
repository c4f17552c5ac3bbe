#include "core/PickCode.h"

#include "core/ErrorReporter.h"
#include "core/frmCode.h"
#include "platform/VbValue.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

#include <memory>

namespace {

constexpr const char* kTag = "Tag";

void fillBox(QLineEdit* box, const QString& text, const QString& tag)
{
    box->setText(text);
    box->setProperty(kTag, tag);
}

bool isDoctor(const Recordset& rs)
{
    const QVariant job = rs.Fields(QStringLiteral("Job")).Value();
    return job.isValid() && !job.isNull() && CStr(job) == QStringLiteral("医生");
}

void centreOnScreen(QWidget* window)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    window->move(area.left() + (area.width() - window->width()) / 2,
                 area.top() + (area.height() - window->height()) / 2);
}

void closeIfOpen(std::optional<Recordset>& rs)
{
    if (rs && rs->State() != 0)
        rs->Close();
}

} // namespace

bool PickCode(QLineEdit* box, std::optional<Recordset>& rs, const QString& kind)
{
    bool result = false;
    std::unique_ptr<frmCode> picker;
    try {
        if (!rs)
            throw AppError(91, programTitle(), QStringLiteral("对象变量或 With 块变量未设置"));
        Recordset& set = *rs;
        if (set.Eof()) {
            fillBox(box, QString(), QString());
            return true;
        }

        const bool doctors = kind == QLatin1String("DOCTORS");
        qint64 count = 0;
        if (doctors) {
            for (; !set.Eof(); set.MoveNext())
                if (isDoctor(set))
                    ++count;
        } else {
            count = set.RecordCount();
        }

        if (count == 1) {
            if (doctors) {
                for (set.MoveFirst(); !set.Eof(); set.MoveNext())
                    if (isDoctor(set))
                        fillBox(box, set.Fields(QStringLiteral("Name")).Text(),
                                set.Fields(QStringLiteral("Dept_Code")).Text());
            } else if (kind == QLatin1String("mise")) {
                fillBox(box, set.Fields(QStringLiteral("MiseOrdTemName")).Text(),
                        set.Fields(QStringLiteral("MiseOrdTempNo")).Text());
            }
        } else if (count > 1) {
            set.MoveFirst();
            picker = std::make_unique<frmCode>();
            picker->Nts = set;
            picker->NtName = kind;
            picker->nCount = count;
            picker->GetItems2();
            centreOnScreen(picker.get());
            picker->exec();
            if (picker->OK) {
                fillBox(box, picker->ItemName, picker->ItemCode);
            } else {
                fillBox(box, QString(), QString());
                result = true;
            }
            picker.reset();
        }

        closeIfOpen(rs);
        rs.reset();
        return result;
    } catch (...) {
        const AppError error = currentError();
        closeIfOpen(rs);
        picker.reset();
        ShowError(error);
        return false;
    }
}
