#include "base/KeepAside.h"

#include "base/File.h"
#include "base/Path.h"
#include "plat/Files.h"

namespace os {
namespace {

constexpr int aside_names = 99;

// The first free name, or the copy kept longest ago.
KeptAside aside_name(std::wstring_view path) {
    const std::wstring bad = std::wstring(path) + L".bad";
    KeptAside oldest;
    liba::TimeStamp oldest_time;
    for (int n = 1; n <= aside_names; ++n) {
        const std::wstring name = n == 1 ? bad : bad + L"." + std::to_wstring(n);
        const FileInfo info(name);
        if (!info.exists())
            return {name};
        if (oldest.path.empty() || info.last_write_time < oldest_time) {
            oldest = {name, false, true};
            oldest_time = info.last_write_time;
        }
    }
    return oldest;
}

} // namespace

KeptAside keep_aside(std::wstring_view path) {
    KeptAside kept = aside_name(path);
    kept.moved = plat::move_file(liba::expanded_path(path), liba::expanded_path(kept.path));
    return kept;
}

} // namespace os
