#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <cstring>
#include <vector>

// The names of the codes a list has met (a bill line's class, its
// departments), each asked of the dictionary once: a long stay lists a
// hundred thousand lines over a handful of codes. A code comes as its text
// or, straight from the statement's row, as its UTF-8 bytes (no text made of
// them); either finds a name the other stored. The first codes met are
// looked for one by one, a table only past them.
// A name returned stays valid until the next code is asked for.
class CodeNames
{
public:
    using LookUp = QString (*)(const QString& code);

    explicit CodeNames(LookUp lookUp) : lookUp_(lookUp) { few_.reserve(kFew); }

    const QString& of(const QString& code)
    {
        // A code read again is mostly the very text met before (the
        // connection shares the text of bytes it read lately), found without
        // comparing characters: department codes are all of one length.
        for (const Met& m : few_)
            if (m.code.constData() == code.constData() && m.code.size() == code.size())
                return m.name;
        for (const Met& m : few_)
            if (m.code == code)
                return m.name;
        return unmet(code, QByteArrayView());
    }

    const QString& of(QByteArrayView utf8)
    {
        for (const Met& m : few_)
            if (m.utf8.size() == utf8.size()
                && (utf8.empty() || std::memcmp(m.utf8.constData(), utf8.data(), size_t(utf8.size())) == 0))
                return m.name;
        return unmet(QString::fromUtf8(utf8), utf8);
    }

private:
    struct Met
    {
        QString code;
        QByteArray utf8;
        QString name;
    };
    static constexpr size_t kFew = 32;

    // A code not among those looked for one by one: from the table, or
    // asked for. `utf8` is the code's bytes when it came as them (null when
    // it came as text).
    const QString& unmet(const QString& code, QByteArrayView utf8);

    LookUp lookUp_;
    std::vector<Met> few_;  // never past kFew, so never moved
    QHash<QString, QString> many_;
};
