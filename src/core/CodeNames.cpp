#include "core/CodeNames.h"

const QString& CodeNames::unmet(const QString& code, QByteArray utf8)
{
    if (few_.size() < kFew) {
        // Asked before anything is stored: a lookup that fails leaves the
        // code unmet, to be asked again.
        QString name = lookUp_(code);
        if (utf8.isNull())
            utf8 = code.toUtf8();
        return few_.emplace_back(Met{code, std::move(utf8), std::move(name)}).name;
    }
    auto found = many_.constFind(code);
    if (found == many_.cend())
        found = many_.insert(code, lookUp_(code));
    return *found;
}
