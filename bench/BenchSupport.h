#pragma once
#include <fstream>
#include <string>

// The processor the figures were taken on, as /proc/cpuinfo names it.
inline std::string cpu_name() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("model name", 0) == 0)
            return line.substr(line.find(':') + 2);
    return "unknown CPU";
}
