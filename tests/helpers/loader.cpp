// A process that loads shared libraries on demand: says "ready", then for every line on stdin,
// a library's path, loads it and says "loaded" (or "failed"). It ends when stdin closes.
#include <dlfcn.h>

#include <iostream>
#include <string>

int main()
{
    std::cout << "ready" << std::endl;
    std::string path;
    while (std::getline(std::cin, path))
        std::cout << (dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL) ? "loaded" : "failed") << std::endl;
    return 0;
}
