#pragma once
#include <string>
#include <string_view>

namespace os {

// A file the program cannot read is the user's data all the same: it is moved aside whole,
// never silently replaced. It goes to NAME.bad, else to the first free of NAME.bad.2 to
// NAME.bad.99; when none is free, the copy kept longest ago makes room.
struct KeptAside {
    std::wstring path;        // where it went, or would have gone
    bool moved = false;       // false: it is still in its place (the last error says why)
    bool replaced = false;    // an older copy made room
};
KeptAside keep_aside(std::wstring_view path);

} // namespace os
