#include "core/CodeNames.h"

const QString& CodeNames::unmet(const QString& code, QByteArrayView utf8)
{
    if (few_.size() < kFew) {
        // Asked before anything is stored: a lookup that fails leaves the
        // code unmet, to be asked again.
        QString name = lookUp_(code);
        return few_.emplace_back(Met{code, utf8.isNull() ? code.toUtf8() : utf8.toByteArray(), std::move(name)}).name;
    }
    auto found = many_.constFind(code);
    if (found == many_.cend())
        found = many_.insert(code, lookUp_(code));
    return *found;
}
