#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QXmlStreamReader>

#include <pugixml.hpp>
#include <zip.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The test program links libzip and pugixml to use it.
// A workbook read back part by part, as a spreadsheet program would.
class WorkbookOnDisk
{
public:
    struct Cell
    {
        QString kind;   // "text" or "number"
        QString value;
        QString style;  // the cell's "s", empty when it has none
        bool formula = false;
        bool operator==(const Cell&) const = default;
    };

    explicit WorkbookOnDisk(const QString& path)
    {
        int err = 0;
        archive_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    }
    ~WorkbookOnDisk()
    {
        if (archive_)
            zip_discard(archive_);
    }
    bool isOpen() const { return archive_ != nullptr; }

    std::optional<QByteArray> part(const std::string& name) const
    {
        zip_stat_t st;
        if (!archive_ || zip_stat(archive_, name.c_str(), 0, &st) != 0)
            return std::nullopt;
        zip_file_t* f = zip_fopen(archive_, name.c_str(), 0);
        QByteArray bytes(qsizetype(st.size), '\0');
        const bool whole = f && zip_fread(f, bytes.data(), st.size) == zip_int64_t(st.size);
        if (f)
            zip_fclose(f);
        return whole ? std::optional<QByteArray>(bytes) : std::nullopt;
    }

    // Every XML part read as a strict parser reads it (a character XML does
    // not allow, raw or as a reference, is an error, as for the spreadsheet
    // program): "part: why" for the first part that fails, empty when all
    // parse.
    QString xmlFault() const
    {
        const zip_int64_t count = archive_ ? zip_get_num_entries(archive_, 0) : 0;
        for (zip_int64_t i = 0; i < count; ++i) {
            const std::string name = zip_get_name(archive_, zip_uint64_t(i), 0);
            if (!name.ends_with(".xml") && !name.ends_with(".rels"))
                continue;
            const auto bytes = part(name);
            if (!bytes)
                return QString::fromStdString(name) + QStringLiteral(": unreadable");
            QXmlStreamReader reader(*bytes);
            while (!reader.atEnd())
                reader.readNext();
            if (reader.hasError())
                return QString::fromStdString(name) + QStringLiteral(": ") + reader.errorString();
        }
        return QString();
    }

    // Sheet names in order, with their parts.
    std::vector<std::pair<QString, std::string>> sheets() const
    {
        pugi::xml_document book = xml("xl/workbook.xml");
        pugi::xml_document rels = xml("xl/_rels/workbook.xml.rels");
        std::vector<std::pair<QString, std::string>> list;
        for (pugi::xml_node s : book.child("workbook").child("sheets").children("sheet")) {
            const std::string id = s.attribute("r:id").value();
            const std::string target =
                rels.child("Relationships").find_child_by_attribute("Id", id.c_str()).attribute("Target").value();
            list.emplace_back(QString::fromUtf8(s.attribute("name").value()), "xl/" + target);
        }
        return list;
    }

    // A cell's text as the spreadsheet program shows it: "_x001B_" is its
    // escape of a character (here ESC), "_x005F_" of the "_" that starts one.
    static QString spreadsheetText(const char* stored)
    {
        const QString text = QString::fromUtf8(stored);
        QString shown;
        for (qsizetype i = 0; i < text.size(); ++i) {
            bool hex = false;
            const ushort code = i + 7 <= text.size() && text[i] == u'_' && text[i + 1] == u'x' && text[i + 6] == u'_'
                                    ? text.mid(i + 2, 4).toUShort(&hex, 16)
                                    : 0;
            if (hex) {
                shown += QChar(code);
                i += 6;
            } else {
                shown += text[i];
            }
        }
        return shown;
    }

    std::map<QString, Cell> cells(const std::string& sheetPart) const
    {
        std::vector<QString> shared;
        pugi::xml_document sst = xml("xl/sharedStrings.xml");
        for (pugi::xml_node si : sst.child("sst").children("si"))
            shared.push_back(spreadsheetText(si.child("t").text().get()));
        std::map<QString, Cell> out;
        pugi::xml_document sheet = xml(sheetPart);
        for (pugi::xml_node row : sheet.child("worksheet").child("sheetData").children("row"))
            for (pugi::xml_node c : row.children("c")) {
                const std::string t = c.attribute("t").value();
                Cell cell;
                cell.style = QString::fromUtf8(c.attribute("s").value());
                cell.formula = bool(c.child("f"));
                if (t == "s") {
                    cell = {QStringLiteral("text"), shared.at(c.child("v").text().as_uint()), cell.style, cell.formula};
                } else if (t == "inlineStr") {
                    cell.kind = QStringLiteral("text");
                    cell.value = spreadsheetText(c.child("is").child("t").text().get());
                } else if (c.child("v")) {
                    cell.kind = QStringLiteral("number");
                    cell.value = QString::fromUtf8(c.child("v").text().get());
                }
                out[QString::fromUtf8(c.attribute("r").value())] = cell;
            }
        return out;
    }

    // The number format of a style index of the cells.
    int numberFormatOf(const QString& style) const
    {
        pugi::xml_document styles = xml("xl/styles.xml");
        int i = 0;
        for (pugi::xml_node xf : styles.child("styleSheet").child("cellXfs").children("xf"))
            if (i++ == style.toInt())
                return xf.attribute("numFmtId").as_int();
        return -1;
    }

    // Whether a style index of the cells wraps a text over the cell's lines.
    bool wrapsText(const QString& style) const
    {
        pugi::xml_document styles = xml("xl/styles.xml");
        int i = 0;
        for (pugi::xml_node xf : styles.child("styleSheet").child("cellXfs").children("xf"))
            if (i++ == style.toInt())
                return xf.child("alignment").attribute("wrapText").as_bool();
        return false;
    }

    pugi::xml_document xml(const std::string& name) const
    {
        pugi::xml_document doc;
        if (const auto bytes = part(name))
            doc.load_buffer(bytes->constData(), size_t(bytes->size()), pugi::parse_default | pugi::parse_ws_pcdata);
        return doc;
    }

private:
    zip_t* archive_ = nullptr;
};
