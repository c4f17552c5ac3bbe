#pragma once

#include "platform/PrintSurface.h"
#include "printing/FrmPrintPre.h"

#include <QProcess>
#include <QPrinter>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Helpers shared by the printing tests: documents drawn through the surface
// and PDFs read back with poppler's tools.
namespace PrintTest {

// Draws a caller document of the given number of pages, one title per page.
inline void drawPages(FrmPrintPre& preview, int pages)
{
    PrintSurface& p = preview.vsPrint();
    p.StartDoc();
    for (int i = 1; i <= pages; ++i) {
        p.Paragraph(QStringLiteral("页面正文%1").arg(i));
        if (i < pages)
            p.setCurrentY(p.PageHeight());   // the next output starts a new page
    }
    p.EndDoc();
}

// Sends the preview's printing into a PDF file instead of a print queue.
inline void printToPdf(FrmPrintPre& preview, const QString& path)
{
    QPrinter& printer = preview.vsPrint().printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
}

inline bool havePoppler()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

// Page count of a PDF by pdfinfo; -1 when it cannot be read.
inline int pdfPageCount(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return -1;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

inline QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace PrintTest
