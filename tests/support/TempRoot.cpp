/*
 * Makes a uniquely named folder under the temporary folder or a given parent and, unless
 * CHIMELY_KEEP_ROOT is set, removes it with everything in it when the object is destroyed. The
 * file, write and read methods take paths relative to that folder.
 */
#include "TempRoot.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testing_support {

TempRoot::TempRoot(const std::string& parent) {
    // mkdtemp replaces the trailing XXXXXX in place, so the buffer must be writable and end with
    // them.
    std::string pattern = (parent.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(parent)) /
                          "chimely-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed in " + pattern);
    path_ = pattern;
}

TempRoot::~TempRoot() {
    if (!std::getenv("CHIMELY_KEEP_ROOT")) {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing.
        std::filesystem::remove_all(path_, ec);
    }
}

std::string TempRoot::file(const std::string& relative) const {
    std::filesystem::path p = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(p.parent_path());
    return p.string();
}

void TempRoot::write(const std::string& relative, const std::string& bytes) const {
    std::ofstream out(file(relative), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string TempRoot::read(const std::string& relative) const {
    std::ifstream in(std::filesystem::path(path_) / relative, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace testing_support
