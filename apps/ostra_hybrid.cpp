#include <iostream>
#include <string>

#include "platform/core/basic/open_ostra_exception.h"

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "version";
    if (command == "version") {
        std::cout << "ostra-hybrid 0.1.0\n";
        return 0;
    }
    std::cerr << "ostra-hybrid: unknown command '" << command << "'\n";
    return 2;
}
