#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace ostra::test {

// The whole file's bytes, for comparing what two writes made.
inline std::string file_content(const std::string& path) {
    std::stringstream content;
    content << std::ifstream{path, std::ios::binary}.rdbuf();
    return content.str();
}

}  // namespace ostra::test
