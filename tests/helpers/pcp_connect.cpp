// Connects once to a collector through the program's own PCP client, in a process of its own,
// because libpcp reads its TLS settings once per process: the first argument is the host
// string, the second the TLS settings file (PCP_TLSCONF_PATH) to read. Writes "answering", or
// the reason the status bar would show, and ends when its standard input closes.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/PcpClient.h"

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    setenv("PCP_TLSCONF_PATH", argv[2], 1);
    setenv("PCP_CONSOLE", "none", 1);
    CPcpClient client;
    int result = client.Connect(argv[1]);
    PcpSample sample;
    if (result == 0)
        result = client.Fetch(sample);
    const std::string said = result == 0 ? "answering" : CPcpClient::ReasonFor(result);
    std::puts(said.c_str());
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}
