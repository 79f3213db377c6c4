// A process that changes what it is called. Says "ready", then obeys one command per line:
//   name NAME          renames itself (the kernel's name of its main thread), says "named"
//   exec PATH [ARG]    starts that program in its place: same identifier, same start time
// It ends when stdin closes.

#include <iostream>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

int main()
{
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "name") {
            std::string name;
            words >> name;
            prctl(PR_SET_NAME, name.c_str(), 0, 0, 0);
            std::cout << "named" << std::endl;
        } else if (command == "exec") {
            std::vector<std::string> args;
            for (std::string arg; words >> arg;)
                args.push_back(arg);
            if (args.empty())
                continue;
            std::vector<char*> argv;
            for (std::string& arg : args)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            std::cout << "exec failed" << std::endl;
        }
    }
    return 0;
}
