/*
 * Works out the ticks of the template order lines as a pure function of the lines and the clicked
 * index, leaving it to the caller to apply the result. toggledTicks copies the current ticks and
 * changes only what the click allows. For a sub-order it consults isMainOrderTicked, which
 * searches the lines above it.
 */
#include "template_import/TickRules.h"

namespace TemplateImport {

using TemplateList::lineNumber;
using TemplateList::TemplateLine;

bool isMainOrderTicked(std::span<const TemplateLine> lines, qint16 orderNo, int last)
{
    // Scans from the top through index last inclusive, stopping early at the span's end.
    for (int i = 0; i <= last && i < int(lines.size()); ++i) {
        const TemplateLine& line = lines[size_t(i)];
        if (line.ticked && lineNumber(line.orderNo) == orderNo && lineNumber(line.subNo) == 1)
            return true;
    }
    return false;
}

std::vector<bool> toggledTicks(std::span<const TemplateLine> lines, int clicked)
{
    std::vector<bool> ticks;
    ticks.reserve(lines.size());
    for (const TemplateLine& line : lines)
        ticks.push_back(line.ticked);
    // A click outside the lines gives back the current ticks unchanged.
    if (clicked < 0 || clicked >= int(lines.size()))
        return ticks;
    const TemplateLine& line = lines[size_t(clicked)];
    const qint16 sub = lineNumber(line.subNo);
    if (line.ticked) {
        ticks[size_t(clicked)] = false;
        if (sub == 1)
            for (size_t i = size_t(clicked) + 1; i < lines.size() && lineNumber(lines[i].subNo) >= 2; ++i)
                ticks[i] = false;
        return ticks;
    }
    // Any sub number below 2, including 0, is treated as a main order and simply ticked. A
    // sub-order stays unticked unless its main order is ticked at or above it.
    if (sub < 2 || isMainOrderTicked(lines, lineNumber(line.orderNo), clicked))
        ticks[size_t(clicked)] = true;
    return ticks;
}

}  // namespace TemplateImport
