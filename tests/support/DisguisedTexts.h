#pragma once

#include <QString>

#include <vector>

// Stored texts that carry format controls, each with how it is shown: the
// controls as markers, every character in its stored order. A right-to-left
// override, an isolate, an embedding, the Arabic letter mark, the marks, an
// invisible space and the line and paragraph separators each turn or hide
// part of a dose.
struct DisguisedText
{
    QString stored;
    QString shown;
};

inline std::vector<DisguisedText> disguisedTexts()
{
    return {
        {QStringLiteral("青霉素注射液 \u202Egm 005"), QStringLiteral("青霉素注射液 <U+202E>gm 005")},
        {QStringLiteral("氯化钾 \u2067gm 01\u2069 静滴"), QStringLiteral("氯化钾 <U+2067>gm 01<U+2069> 静滴")},
        {QStringLiteral("\u202B\u202Agm 52\u202C\u202C 地高辛"), QStringLiteral("<U+202B><U+202A>gm 52<U+202C><U+202C> 地高辛")},
        {QStringLiteral("胰岛素 2\u061C\u200F0\u200E单位"), QStringLiteral("胰岛素 2<U+061C><U+200F>0<U+200E>单位")},
        {QStringLiteral("吗啡 1\u200B0 mg\uFEFF"), QStringLiteral("吗啡 1<U+200B>0 mg<U+FEFF>")},
        // A cell breaks its line at a separator and shows nothing after it.
        {QStringLiteral("持续低流量吸氧\u2028 禁用吗啡"), QStringLiteral("持续低流量吸氧<U+2028> 禁用吗啡")},
        {QStringLiteral("地高辛 0.125mg\u2029 停用"), QStringLiteral("地高辛 0.125mg<U+2029> 停用")},
    };
}
