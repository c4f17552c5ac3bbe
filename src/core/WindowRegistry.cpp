/*
 * Keeps one process-wide map from each WindowId to its factories.
 */
#include "core/WindowRegistry.h"

#include <map>

namespace {
std::map<WindowId, WindowFactory>& registry()
{
    // Built on first call, so registration from static initializers still finds it.
    static std::map<WindowId, WindowFactory> windows;
    return windows;
}
} // namespace

void registerWindow(WindowId id, WindowFactory factory)
{
    // Registering an id again replaces its factories.
    registry()[id] = std::move(factory);
}

const WindowFactory* findWindow(WindowId id)
{
    auto it = registry().find(id);
    return it == registry().end() ? nullptr : &it->second;
}

std::vector<WindowId> registeredWindows()
{
    std::vector<WindowId> ids;
    for (const auto& [id, factory] : registry())
        ids.push_back(id);
    return ids;
}

void clearWindowRegistry()
{
    registry().clear();
}
